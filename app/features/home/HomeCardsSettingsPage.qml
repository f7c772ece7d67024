import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Voma

// The editor of the home cards: drag a card by its handle to reorder it, remove it,
// choose the periods of the span card, and add cards through the add sheet.
Rectangle {
    id: page
    property bool canGoBack: false
    color: VomaColors.canvas

    HomeBoard {
        id: board
        localeName: AppLocalizations.localeName
    }

    // Where a card dropped at y lands, as the state's reorder takes it: the index
    // to insert before, counted in the list that still holds the card.
    function dropIndex(from, centerY) {
        let before = 0
        for (let i = 0; i < cardColumn.children.length; ++i) {
            const item = cardColumn.children[i]
            if (item.cardIndex === undefined || item.cardIndex === from) continue
            if (item.y + item.height / 2 < centerY) ++before
        }
        return before > from ? before + 1 : before
    }
    function addChosen(choice) {
        if (choice === "span") {
            picker.open(["week", "month", "year"], periods => board.addCard("span", periods))
        } else {
            board.addCard(choice, [])
        }
    }

    VomaAppBar {
        id: bar
        width: parent.width
        backgroundColor: "transparent"
        title: AppLocalizations.pick("Home", "Главная", "主页")
        automaticallyImplyLeading: page.canGoBack
    }

    Flickable {
        id: flick
        anchors.fill: parent
        anchors.topMargin: bar.height + 4
        contentHeight: content.height + 32
        clip: true
        ColumnLayout {
            id: content
            x: (flick.width - width) / 2
            width: Math.min(flick.width - 32, 720)
            spacing: 12
            Text {
                textFormat: Text.PlainText
                visible: board.cards.length === 0
                Layout.fillWidth: true
                Layout.topMargin: 24
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: AppLocalizations.pick("Add cards to customize this ledger home",
                                            "Добавьте карточки, чтобы настроить главную книги",
                                            "添加卡片，定制这个账本的首页")
                font.family: VomaFonts.family
                font.pixelSize: 15
                color: VomaColors.inkMuted
            }
            Item {
                id: cardColumn
                objectName: "settingsCards"
                Layout.fillWidth: true
                implicitHeight: column.implicitHeight
                Column {
                    id: column
                    width: parent.width
                    spacing: 12
                    Repeater {
                        id: cards
                        model: board.cards
                        delegate: Item {
                            id: slot
                            required property var modelData
                            required property int index
                            readonly property int cardIndex: index
                            width: column.width
                            height: view.implicitHeight
                            z: handle.dragging ? 2 : 0
                            // The dragged card is lifted off the list.
                            VomaReorderProxy {
                                width: parent.width
                                height: view.implicitHeight
                                lifted: handle.dragging
                                transform: Translate { y: handle.offset }
                                DashCardView {
                                    id: view
                                    width: parent.width
                                    card: slot.modelData
                                    editing: true
                                    canSeeBalance: board.canSeeBalance
                                    dragHandle: handle
                                    onRemoveRequested: board.removeCard(slot.modelData.id)
                                    onPeriodsRequested: picker.open(board.orderedPeriods(slot.modelData.periods),
                                                                    periods => board.setPeriods(slot.modelData.id, periods))
                                    opacity: handle.dragging ? 0.92 : 1
                                }
                            }
                            VomaDragHandle {
                                id: handle
                                index: slot.index
                                onDropped: (from, offset) => {
                                    const to = page.dropIndex(from, slot.y + slot.height / 2 + offset)
                                    if (to !== from && to !== from + 1) board.moveCard(from, to)
                                }
                            }
                        }
                    }
                }
            }
            TreasureButton {
                objectName: "addCard"
                Layout.fillWidth: true
                text: "+  " + AppLocalizations.pick("Add card", "Добавить карточку", "添加卡片")
                onClicked: addSheet.open()
            }
        }
    }

    BottomSheet {
        id: addSheet
        objectName: "addSheet"
        ColumnLayout {
            width: parent.width
            spacing: 0
            SheetTitle { text: AppLocalizations.pick("Add card", "Добавить карточку", "添加卡片") }
            Repeater {
                model: board.addChoices
                Item {
                    id: choiceRow
                    required property var modelData
                    objectName: "addChoice_" + modelData.choice
                    readonly property bool added: modelData.added
                    Layout.fillWidth: true
                    implicitHeight: texts.implicitHeight + 20
                    enabled: !added
                    Column {
                        id: texts
                        x: 20
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 40 - trailing.width
                        spacing: 2
                        Text {
                            textFormat: Text.PlainText
                            width: parent.width
                            text: choiceRow.modelData.title
                            elide: Text.ElideRight
                            font.family: VomaFonts.family
                            font.pixelSize: 15
                            color: choiceRow.added ? VomaColors.inkMuted : VomaColors.ink
                        }
                        Text {
                            textFormat: Text.PlainText
                            width: parent.width
                            text: choiceRow.modelData.hint
                            wrapMode: Text.Wrap
                            font.family: VomaFonts.family
                            font.pixelSize: 12
                            color: VomaColors.inkMuted
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        id: trailing
                        anchors.right: parent.right
                        anchors.rightMargin: 20
                        anchors.verticalCenter: parent.verticalCenter
                        text: choiceRow.added ? AppLocalizations.pick("Added", "Добавлено", "已添加") : String.fromCodePoint(0xEB0B)
                        font.family: choiceRow.added ? VomaFonts.family : VomaFonts.outlineIcons
                        font.pixelSize: choiceRow.added ? 13 : 20
                        color: choiceRow.added ? VomaColors.inkMuted : "#9A6528"
                    }
                    TapHandler {
                        onTapped: {
                            const choice = choiceRow.modelData.choice
                            addSheet.close()
                            page.addChosen(choice)
                        }
                    }
                }
            }
        }
    }

    BottomSheet {
        id: picker
        objectName: "periodPicker"
        property var selected: []
        property var onSave: null
        function open(initial, save) {
            selected = initial.slice()
            onSave = save
            visible = true
        }
        function toggle(period) {
            const at = selected.indexOf(period)
            if (at < 0) selected = selected.concat([period])
            else if (selected.length > 1) selected = selected.filter(p => p !== period)
        }
        ColumnLayout {
            width: parent.width
            spacing: 0
            SheetTitle { text: AppLocalizations.pick("Choose periods", "Выбрать периоды", "选择时段") }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                Layout.bottomMargin: 8
                wrapMode: Text.Wrap
                text: AppLocalizations.pick("Mix this week, this month, and this year. Pick at least one.",
                                            "Неделя, месяц и год — любая комбинация, минимум один.",
                                            "本周、本月、本年可任意组合，至少勾一项")
                font.family: VomaFonts.family
                font.pixelSize: 13
                color: VomaColors.inkMuted
            }
            Repeater {
                model: [
                    { period: "week", label: AppLocalizations.pick("This week", "Неделя", "本周") },
                    { period: "month", label: AppLocalizations.pick("This month", "Месяц", "本月") },
                    { period: "year", label: AppLocalizations.pick("This year", "Год", "本年") }
                ]
                Item {
                    id: tick
                    required property var modelData
                    objectName: "pickPeriod_" + modelData.period
                    readonly property bool checked: picker.selected.indexOf(modelData.period) >= 0
                    Layout.fillWidth: true
                    implicitHeight: 48
                    Rectangle {
                        id: box
                        x: 20
                        anchors.verticalCenter: parent.verticalCenter
                        width: 20
                        height: 20
                        radius: 4
                        color: tick.checked ? "#9A6528" : "transparent"
                        border.width: tick.checked ? 0 : 2
                        border.color: VomaColors.inkMuted
                        Text {
                            textFormat: Text.PlainText
                            visible: tick.checked
                            anchors.centerIn: parent
                            text: String.fromCodePoint(0xEA5E)
                            font.family: VomaFonts.outlineIcons
                            font.pixelSize: 16
                            color: "white"
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.left: box.right
                        anchors.leftMargin: 14
                        anchors.verticalCenter: parent.verticalCenter
                        text: tick.modelData.label
                        font.family: VomaFonts.family
                        font.pixelSize: 15
                        color: VomaColors.ink
                    }
                    TapHandler { onTapped: picker.toggle(tick.modelData.period) }
                }
            }
            Text {
                textFormat: Text.PlainText
                objectName: "pickNote"
                visible: picker.selected.length <= 1
                Layout.leftMargin: 20
                text: AppLocalizations.pick("Pick at least one period", "Выберите хотя бы один период", "至少勾选一个时段")
                font.family: VomaFonts.family
                font.pixelSize: 12
                color: VomaColors.inkMuted
            }
            TreasureButton {
                objectName: "savePeriods"
                Layout.fillWidth: true
                Layout.margins: 20
                Layout.bottomMargin: 16
                enabled: picker.selected.length > 0
                text: AppLocalizations.pick("Save", "Готово", "完成")
                onClicked: {
                    const periods = board.orderedPeriods(picker.selected)
                    const save = picker.onSave
                    picker.close()
                    if (save && periods.length > 0) save(periods)
                }
            }
        }
    }

    component SheetTitle: Text {
        textFormat: Text.PlainText
        Layout.fillWidth: true
        Layout.margins: 20
        Layout.bottomMargin: 8
        font.family: VomaFonts.family
        font.pixelSize: 18
        font.weight: Font.DemiBold
        color: VomaColors.ink
    }

    component BottomSheet: Popup {
        id: sheet
        default property alias content: holder.data
        parent: Overlay.overlay
        modal: true
        dim: true
        padding: 0
        width: Math.min(parent ? parent.width : 480, 560)
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? parent.height - height : 0
        height: Math.min(holder.childrenRect.height + 24, parent ? parent.height - 48 : 600)
        background: Rectangle {
            color: VomaColors.card
            radius: 20
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                y: 8
                width: 36
                height: 4
                radius: 2
                color: VomaColors.hairline
            }
        }
        Flickable {
            anchors.fill: parent
            anchors.topMargin: 12
            contentHeight: holder.childrenRect.height
            clip: true
            Item {
                id: holder
                width: parent.width
            }
        }
    }
}
