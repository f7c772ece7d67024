import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Voma

// Which ids of one export filter take part: the offered items in their groups,
// "Select all", tri-state group headers and a search. Every tick goes back to the
// export page at once; going back needs no further step.
Rectangle {
    id: page
    objectName: "exportPickPage"
    property string title
    property var source: null
    property int filter: 0
    property bool canGoBack: true
    property bool searching: false
    readonly property bool inPanel: StackView.view !== null && StackView.view.inPanel === true
    color: inPanel ? "transparent" : VomaColors.canvas
    readonly property color cardColor: inPanel ? VomaColors.canvas : VomaColors.card

    ExportPickModel {
        id: pick
        objectName: "exportPickModel"
        source: page.source
        filter: page.filter
        query: page.searching ? search.text : ""
    }
    function setSearching(on) {
        search.text = ""
        searching = on
        if (on) search.forceActiveFocus()
    }

    VomaAppBar {
        id: bar
        width: parent.width
        backgroundColor: "transparent"
        automaticallyImplyLeading: page.canGoBack
        title: page.title
        titleItem: search
        BarIconButton {
            objectName: "exportPickSearch"
            glyph: page.searching ? 0xEB55 : 0xEB1C
            tip: page.searching ? AppLocalizations.pick("Cancel", "Отмена", "取消") : AppLocalizations.pick("Search", "Поиск", "搜索")
            onTapped: page.setSearching(!page.searching)
        }
    }
    TextField {
        id: search
        objectName: "exportPickQuery"
        visible: page.searching
        placeholderText: AppLocalizations.pick("Search", "Поиск", "搜索")
        font.family: VomaFonts.family
        font.pixelSize: 15
        color: VomaColors.ink
        placeholderTextColor: VomaColors.inkMuted
        background: Item {}
        inputMethodHints: Qt.ImhNoPredictiveText
        EnterKey.type: Qt.EnterKeySearch
    }
    Text {
        objectName: "exportPickNothing"
        visible: pick.nothingMatches
        anchors.centerIn: parent
        text: AppLocalizations.pick("Nothing matches.", "Ничего не найдено.", "没有匹配的项。")
        textFormat: Text.PlainText
        font.family: VomaFonts.family
        font.pixelSize: 15
        color: VomaColors.inkMuted
    }
    Flickable {
        visible: !pick.nothingMatches
        anchors.fill: parent
        anchors.topMargin: bar.height + 4
        contentHeight: content.height + 32
        clip: true
        Column {
            id: content
            x: (parent.width - width) / 2
            width: Math.min(parent.width - 32, 640)
            spacing: 12
            CardColumn {
                visible: search.text.trim() === "" || !page.searching
                width: parent.width
                cardColor: page.cardColor
                VomaCheckboxListTile {
                    objectName: "exportPickAll"
                    width: parent.width
                    title: AppLocalizations.pick("Select all", "Выбрать все", "全选")
                    value: pick.allPicked
                    onChanged: value => pick.setAll(value === true)
                }
            }
            Repeater {
                model: pick.groups
                Column {
                    id: group
                    required property var modelData
                    required property int index
                    width: content.width
                    spacing: 8
                    SectionTitle {
                        visible: group.modelData.section !== ""
                        width: parent.width
                        text: group.modelData.section
                    }
                    CardColumn {
                        width: parent.width
                        cardColor: page.cardColor
                        VomaCheckboxListTile {
                            objectName: "exportPickGroup_" + group.index
                            visible: group.modelData.titled
                            width: parent.width
                            tristate: true
                            title: group.modelData.title
                            value: group.modelData.mark === 2 ? true : (group.modelData.mark === 1 ? null : false)
                            secondary: Component {
                                CategoryIcon {
                                    iconKey: group.modelData.icon
                                    color: VomaColors.fromArgb(group.modelData.color)
                                    size: 24
                                }
                            }
                            onChanged: pick.setGroup(group.index, group.modelData.mark !== 2)
                        }
                        Repeater {
                            model: group.modelData.items
                            Column {
                                id: entry
                                required property var modelData
                                required property int index
                                width: parent ? parent.width : 0
                                Rectangle {
                                    visible: entry.index > 0 || group.modelData.titled
                                    x: 16
                                    width: parent.width - 16
                                    height: 1
                                    color: VomaColors.hairline
                                }
                                VomaCheckboxListTile {
                                    objectName: "exportPickItem_" + entry.modelData.id
                                    width: parent.width
                                    contentPadding: group.modelData.titled ? 32 : 16
                                    title: entry.modelData.label
                                    subtitle: entry.modelData.second
                                    value: entry.modelData.checked
                                    secondary: entry.modelData.face ? faceLead : iconLead
                                    onChanged: value => pick.setOne(group.index, entry.modelData.id, value === true)
                                }
                                Component {
                                    id: iconLead
                                    CategoryIcon {
                                        iconKey: entry.modelData.icon
                                        color: VomaColors.fromArgb(entry.modelData.color)
                                        size: 24
                                    }
                                }
                                Component {
                                    id: faceLead
                                    MemberFace {
                                        person: entry.modelData.icon === "" ? null
                                                : { icon: entry.modelData.icon, color: entry.modelData.color }
                                        size: 28
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
