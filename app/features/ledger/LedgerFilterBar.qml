import QtQuick
import Voma

// The six ways to group the ledger along the bottom, centred when they fit and
// scrolling sideways when they do not; the active one in the accent ink.
Rectangle {
    id: bar
    property int group: 0   // LedgerGroup: time, parent, child, type, account, customer, member
    property int grain: 2   // LedgerGrain: day, week, month, year
    signal grainAsked
    signal categoryAsked
    signal groupChosen(int group)

    implicitHeight: 48
    color: VomaColors.card
    Rectangle {
        width: parent.width
        height: 1
        color: VomaColors.hairline
    }

    readonly property var grainLabels: [
        AppLocalizations.pick("Day", "День", "天"), AppLocalizations.pick("Week", "Неделя", "周"),
        AppLocalizations.pick("Month", "Месяц", "月"), AppLocalizations.pick("Year", "Год", "年")
    ]
    readonly property string categoryLabel: group === 1 ? AppLocalizations.pick("Level-1 category", "Категория 1 уровня", "一级分类")
                                          : group === 2 ? AppLocalizations.pick("Level-2 category", "Категория 2 уровня", "二级分类")
                                          : AppLocalizations.pick("Category", "Категория", "分类")
    readonly property var items: [
        { name: "grain", label: grainLabels[grain], selected: group === 0 },
        { name: "category", label: categoryLabel, selected: group === 1 || group === 2 },
        { name: "type", label: AppLocalizations.pick("Type", "Тип", "类型"), selected: group === 3 },
        { name: "accounts", label: AppLocalizations.pick("Accounts", "Счета", "账户"), selected: group === 4 },
        { name: "customer", label: AppLocalizations.pick("Customer", "Клиент", "商客"), selected: group === 5 },
        { name: "members", label: AppLocalizations.pick("Members", "Участники", "成员"), selected: group === 6 }
    ]

    Flickable {
        anchors.fill: parent
        anchors.topMargin: 1
        contentWidth: Math.max(width, chips.implicitWidth)
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Row {
            id: chips
            x: Math.max(0, (parent.width - implicitWidth) / 2)
            height: parent.height
            Repeater {
                model: bar.items
                Item {
                    id: chip
                    required property int index
                    required property var modelData
                    objectName: "filter-" + modelData.name
                    width: chipRow.implicitWidth + 24
                    height: chips.height
                    Row {
                        id: chipRow
                        anchors.centerIn: parent
                        spacing: 2
                        Text {
                            textFormat: Text.PlainText
                            text: chip.modelData.label
                            maximumLineCount: 1
                            font.family: VomaFonts.family
                            font.pixelSize: 14
                            font.weight: chip.modelData.selected ? Font.DemiBold : Font.Normal
                            color: chip.modelData.selected ? VomaColors.accentInk : VomaColors.ink
                        }
                        Text {
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            text: String.fromCodePoint(0xEA5F)
                            font.family: VomaFonts.outlineIcons
                            font.pixelSize: 12
                            color: chip.modelData.selected ? VomaColors.accentInk : VomaColors.inkMuted
                        }
                    }
                    TapHandler {
                        onTapped: {
                            if (chip.index === 0) bar.grainAsked()
                            else if (chip.index === 1) bar.categoryAsked()
                            else bar.groupChosen(chip.index + 1)
                        }
                    }
                }
            }
        }
    }
}
