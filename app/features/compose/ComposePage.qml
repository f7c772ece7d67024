import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Voma

// The entry sheet: tabs, the amount, the rows of the form, the chips and the
// bottom bar (on a narrow window the calculator pad while it is open). Every
// decision lives in ComposeSheet; this page lays it out, opens the pickers and
// plays the send animation. Texts from records are plain text.
Rectangle {
    id: page
    objectName: "composePage"
    property string txId: ""
    property string accountId: ""
    // Opens a new entry as a document application.
    property bool apply: false
    // A draft of an AI session to complete: the session model and the draft's id.
    property var seedSession: null
    property string seedId: ""
    property bool wide: true
    property bool padOpen: true
    // Set just before the sheet finishes after sending an entry: a rising sheet leaves upwards.
    property bool sentOut: false
    // The sheet is done: closed, saved or deleted (then true).
    signal finished(bool deleted)

    readonly property alias sheet: sheet
    readonly property bool keysToAmount: !note.activeFocus && !pickPopup.opened && !whenPopup.opened && !memberPopup.opened
                                         && !payeePopup.opened && !leaveDialog.visible && !sheet.showShortcuts
    readonly property bool docMode: sheet.docKind >= 0
    // Kinds of documents as the sheet numbers them.
    readonly property int docReimburse: 0
    readonly property int docCollect: 2

    color: VomaColors.canvas
    clip: true

    TxDetailModel {
        id: flow
        txId: sheet.editing ? page.txId : ""
        locale: AppLocalizations.localeName
    }
    ComposeSheet {
        id: sheet
        localeName: AppLocalizations.localeName
        onNotice: (text, kind, ms) => VomaNotice.show(text, kind, ms)
        onSent: again => {
            // On a narrow window a saved entry closes at once; the dialog sends it up first.
            if (!again && !page.wide) {
                page.sentOut = true
                page.finished(false)
            } else {
                sendUp.run(again)
            }
        }
        onCloseRequested: deleted => page.finished(deleted)
        onPadRequested: open => page.padOpen = open
        onLeaveSettled: Qt.callLater(() => page.finished(false))
        onLeaveAsked: page.requestClose()
    }
    // Files taken from outside hold the sheet until they are saved, kept or removed.
    function requestClose() {
        if (sheet.holdsSharedFiles) {
            if (!leaveDialog.visible) leaveDialog.open()
            return
        }
        page.finished(false)
    }
    function saveShortcut() {
        page.collapsePad()
        Prompts.promptName(page, AppLocalizations.pick("Shortcut name", "Имя ярлыка", "快捷名称"),
                           { hint: AppLocalizations.pick("Shortcut name", "Имя ярлыка", "快捷名称"),
                             initial: sheet.proposedShortcutName() })
            .then(name => {
                if (name !== undefined && name !== null) sheet.saveShortcut(name)
                keys.forceActiveFocus()
            })
    }
    Component.onCompleted: {
        Qt.callLater(() => {
            if (page.seedSession)
                page.seedSession.seedSheet(sheet, page.seedId)
            else
                sheet.open(page.txId, page.accountId, page.apply)
            if (sheet.editing) page.padOpen = false
            keys.forceActiveFocus()
        })
    }
    Component.onDestruction: {
        if (page.seedSession)
            page.seedSession.sheetClosed(sheet, page.seedId)
        sheet.close()
    }

    function openPicker(target) {
        pickPopup.model = sheet.openPicker(target)
        pickPopup.open()
    }
    function collapsePad() {
        sheet.finishEntry()
        page.padOpen = false
        sheet.closePicker()
    }
    readonly property color amountColor: VomaColors.txAmountColor(["expense", "income", "transfer"][sheet.type], VomaColors.dark)

    // A press anywhere but on the readout being typed (or the pad) ends that entry.
    function inside(item, at) {
        if (!item || !item.visible || item.width <= 0) return false
        const p = item.mapFromItem(null, at.x, at.y)
        return p.x >= 0 && p.y >= 0 && p.x <= item.width && p.y <= item.height
    }
    PointHandler {
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        grabPermissions: PointerHandler.ApprovesTakeOverByAnything
        onActiveChanged: {
            if (!active || !amountArea.typingEntry) return
            const at = point.scenePosition
            if (!page.inside(amountArea.entryItem(), at) && !page.inside(dock.showPad ? pad : null, at))
                sheet.finishEntry()
        }
    }

    // --- the send animation: up and out, then the cleared form rises from below ---
    property real sendShift: 0
    SequentialAnimation {
        id: sendUp
        property bool again: false
        function run(again) {
            sendUp.again = again
            restart()
        }
        NumberAnimation { target: page; property: "sendShift"; from: 0; to: -1; duration: VomaTheme.reducedMotion ? 0 : 280; easing.type: Easing.InCubic }
        ScriptAction {
            script: {
                if (!sendUp.again) {
                    page.sentOut = true
                    page.finished(false)
                    return
                }
                sheet.resetDraft()
                note.text = ""
                page.sendShift = 1
            }
        }
        NumberAnimation { target: page; property: "sendShift"; to: 0; duration: sendUp.again && !VomaTheme.reducedMotion ? 280 : 0; easing.type: Easing.OutCubic }
        ScriptAction { script: keys.forceActiveFocus() }
    }

    // --- small controls of the form ---
    component ClearMark: Text {
        signal cleared
        textFormat: Text.PlainText
        text: String.fromCodePoint(0xEB55)
        font.family: VomaFonts.outlineIcons
        font.pixelSize: 16
        color: VomaColors.inkMuted
        MouseArea { anchors.fill: parent; anchors.margins: -8; onClicked: parent.cleared() }
    }
    component FieldRow: Item {
        id: row
        property int glyph
        property string label
        property string value
        property bool clearable: false
        property bool divider: true
        signal tapped
        signal cleared
        width: parent ? parent.width : 0
        implicitHeight: 52
        MouseArea { anchors.fill: parent; onClicked: row.tapped() }
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 20
            anchors.rightMargin: 20
            spacing: 12
            Text {
                textFormat: Text.PlainText
                text: String.fromCodePoint(row.glyph)
                font.family: VomaFonts.outlineIcons
                font.pixelSize: 20
                color: VomaColors.inkMuted
            }
            Text {
                text: row.label
                textFormat: Text.PlainText
                font.family: VomaFonts.family
                font.pixelSize: 14
                color: VomaColors.inkMuted
            }
            Text {
                objectName: "rowValue"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignRight
                text: row.value
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: VomaFonts.family
                font.pixelSize: 15
                color: VomaColors.ink
            }
            ClearMark { visible: row.clearable; onCleared: row.cleared() }
        }
        Rectangle {
            visible: row.divider
            anchors.bottom: parent.bottom
            x: 20
            width: parent.width - 40
            height: 1
            color: VomaColors.hairline
        }
    }
    component Chip: Rectangle {
        id: chip
        property string label
        property bool selected: false
        signal tapped
        implicitWidth: chipText.implicitWidth + 24
        implicitHeight: 32
        radius: 16
        color: selected ? VomaColors.accentFill : VomaColors.canvas
        border.width: 1
        border.color: VomaColors.hairline
        Behavior on color { ColorAnimation { duration: 200 } }
        Text {
            id: chipText
            anchors.centerIn: parent
            text: chip.label
            textFormat: Text.PlainText
            font.family: VomaFonts.family
            font.pixelSize: 13
            color: VomaColors.ink
        }
        MouseArea { anchors.fill: parent; onClicked: chip.tapped() }
    }

    // --- top bar ---
    Item {
        id: bar
        width: parent.width
        height: 56
        Text {
            textFormat: Text.PlainText
            objectName: "composeClose"
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            text: String.fromCodePoint(page.wide ? 0xEB55 : 0xEA60)
            font.family: VomaFonts.outlineIcons
            font.pixelSize: 22
            color: VomaColors.ink
            MouseArea {
                // Notices arrive beside the bar's close and save, never over them.
                readonly property bool noticesKeepClear: true
                anchors.fill: parent
                anchors.margins: -10
                onClicked: page.requestClose()
            }
        }
        Column {
            anchors.centerIn: parent
            width: parent.width - 120
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: sheet.editing ? AppLocalizations.pick("Edit entry", "Править запись", "改流水")
                                    : AppLocalizations.pick("Add", "Запись", "记一笔")
                textFormat: Text.PlainText
                font.family: VomaFonts.family
                font.pixelSize: 17
                font.weight: Font.DemiBold
                color: VomaColors.ink
            }
            // The book's visible worth once this entry is saved, and the change.
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, parent.width)
                Text {
                    objectName: "worthLine"
                    width: Math.min(implicitWidth, parent.parent.width - worthDelta.implicitWidth)
                    text: sheet.worthLine
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.family: VomaFonts.family
                    font.pixelSize: 11
                    color: VomaColors.inkMuted
                }
                Text {
                    id: worthDelta
                    objectName: "worthChange"
                    visible: text.length > 0
                    text: sheet.worthChange
                    textFormat: Text.PlainText
                    font.family: VomaFonts.family
                    font.pixelSize: 11
                    color: sheet.worthUp ? VomaColors.successInk : VomaColors.errorInk
                }
            }
        }
        Text {
            textFormat: Text.PlainText
            objectName: "composeSaveIcon"
            visible: !sheet.showShortcuts
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: String.fromCodePoint(0xEA5E)
            font.family: VomaFonts.outlineIcons
            font.pixelSize: 22
            color: VomaColors.ink
            VomaToolTip {
                visible: saveHover.hovered
                text: AppLocalizations.pick("Save", "Готово", "完成")
            }
            HoverHandler { id: saveHover }
            MouseArea {
                readonly property bool noticesKeepClear: true
                anchors.fill: parent
                anchors.margins: -10
                onClicked: sheet.locked ? page.finished(false) : sheet.save(false)
            }
        }
    }

    // --- the form: moved by the send animation ---
    Item {
        id: body
        anchors.top: bar.bottom
        anchors.bottom: dock.top
        width: parent.width
        clip: true
        Flickable {
            id: form
            y: page.sendShift * body.height
            width: parent.width
            height: parent.height
            contentHeight: formColumn.implicitHeight + 16
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: formColumn
                width: parent.width

                // Tabs: the shortcut list, the types the member may add (all three
                // while editing) and the documents the member may apply for.
                Flickable {
                    width: parent.width
                    height: 44
                    contentWidth: tabRow.width
                    flickableDirection: Flickable.HorizontalFlick
                    boundsBehavior: Flickable.StopAtBounds
                    clip: true
                    Row {
                        id: tabRow
                        x: Math.max(0, (parent.parent.width - width) / 2)
                        leftPadding: 16
                        rightPadding: 16
                        spacing: 24
                        Repeater {
                            model: sheet.typeTabs
                            Item {
                                required property var modelData
                                required property int index
                                objectName: modelData.kind === "type" ? "typeTab" + modelData.type
                                          : modelData.kind === "doc" ? "docTab" + modelData.doc : modelData.kind + "Tab"
                                width: tabLabel.implicitWidth
                                height: 44
                                Text {
                                    id: tabLabel
                                    anchors.centerIn: parent
                                    text: parent.modelData.label
                                    textFormat: Text.PlainText
                                    font.family: VomaFonts.family
                                    font.pixelSize: 15
                                    font.weight: parent.modelData.selected ? Font.Bold : Font.Normal
                                    color: parent.modelData.selected ? VomaColors.ink : VomaColors.inkMuted
                                }
                                Rectangle {
                                    visible: parent.modelData.selected
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    anchors.bottom: parent.bottom
                                    anchors.bottomMargin: 4
                                    width: 28
                                    height: 3
                                    radius: 1.5
                                    color: "#C8924A"
                                }
                                MouseArea { anchors.fill: parent; onClicked: sheet.tapTab(parent.index) }
                            }
                        }
                    }
                }

                ShortcutList {
                    objectName: "shortcutList"
                    visible: sheet.showShortcuts
                    width: parent.width
                    sheet: sheet
                }

                Column {
                    id: formRows
                    visible: !sheet.showShortcuts
                    width: parent.width

                ComposeAmountArea {
                    id: amountArea
                    objectName: "composeAmountArea"
                    width: parent.width
                    sheet: sheet
                    wide: page.wide
                    padOpen: page.padOpen
                    amountColor: page.amountColor
                    fileCount: sheet.fileNames.length
                    onFocused: {
                        page.padOpen = true
                        keys.forceActiveFocus()
                    }
                    onAttachTapped: page.openAttachments()
                }

                // The rate of a foreign-currency expense or income and its value in the base currency.
                Text {
                    objectName: "rateLine"
                    visible: text.length > 0
                    x: 20
                    width: parent.width - 40
                    bottomPadding: 6
                    horizontalAlignment: Text.AlignRight
                    text: sheet.rateLine
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.family: VomaFonts.family
                    font.pixelSize: 12
                    color: VomaColors.inkMuted
                }
                FieldRow {
                    objectName: "categoryRow"
                    visible: sheet.showCategoryRow
                    glyph: 0xF1F6
                    label: AppLocalizations.pick("Category", "Категория", "分类")
                    value: sheet.categoryTitle
                    onTapped: page.openPicker(1)
                }
                FieldRow {
                    objectName: "accountRow"
                    visible: page.docMode ? sheet.docKind !== page.docReimburse && sheet.docKind !== page.docCollect
                                          : sheet.type !== 2
                    glyph: 0xEB75
                    label: sheet.docAccountLabel
                    value: sheet.accountTitle
                    onTapped: page.openPicker(2)
                }
                // A collection: the receivable account and where the money goes.
                FieldRow {
                    objectName: "receivableRow"
                    visible: sheet.docKind === page.docCollect
                    glyph: 0xEB75
                    label: AppLocalizations.pick("Receivable", "Дебиторка", "债权账户")
                    value: sheet.accountTitle
                    onTapped: page.openPicker(2)
                }
                FieldRow {
                    objectName: "depositRow"
                    visible: sheet.docKind === page.docCollect
                    glyph: 0xEB75
                    label: AppLocalizations.pick("Deposit to", "Куда зачислить", "到账账户")
                    value: sheet.toAccountTitle
                    onTapped: page.openPicker(3)
                }
                // A reimbursement is paid to one of the member's saved accounts.
                FieldRow {
                    objectName: "payeeRow"
                    visible: sheet.docKind === page.docReimburse
                    glyph: 0xEB75
                    label: AppLocalizations.pick("Receive account", "Счёт зачисления", "收款账户")
                    value: sheet.payeeLabel
                    onTapped: page.openPayees()
                }
                TransferAccountsRow {
                    objectName: "transferAccounts"
                    visible: !page.docMode && sheet.type === 2
                    sheet: sheet
                    onPickFrom: page.openPicker(2)
                    onPickTo: page.openPicker(3)
                }
                FieldRow {
                    objectName: "dateRow"
                    visible: sheet.hasWhen
                    glyph: 0xEA53
                    label: AppLocalizations.pick("Time", "Время", "时间")
                    value: sheet.dateLabel
                    clearable: true
                    onTapped: page.openWhen()
                    onCleared: sheet.clearWhen()
                }
                FieldRow {
                    objectName: "memberRow"
                    visible: !page.docMode && sheet.showMemberRow
                    glyph: 0xEB4D
                    label: AppLocalizations.pick("Members", "Участники", "成员")
                    value: sheet.memberLabel
                    clearable: true
                    onTapped: page.openMembers()
                    onCleared: sheet.clearMember()
                }
                // The note: no border; it grows with its text up to six lines and
                // then scrolls inside, following the cursor.
                Item {
                    objectName: "noteRow"
                    width: parent.width
                    height: Math.max(52, noteScroll.height + 16)
                    Text {
                        textFormat: Text.PlainText
                        id: noteGlyph
                        x: 20
                        y: 16
                        text: String.fromCodePoint(0xEB6E)
                        font.family: VomaFonts.outlineIcons
                        font.pixelSize: 20
                        color: VomaColors.inkMuted
                    }
                    Text {
                        id: noteLabel
                        anchors.left: noteGlyph.right
                        anchors.leftMargin: 12
                        y: 16
                        text: page.docMode ? AppLocalizations.pick("Reason", "Основание", "原由")
                                           : AppLocalizations.pick("Note", "Заметка", "备注")
                        textFormat: Text.PlainText
                        font.family: VomaFonts.family
                        font.pixelSize: 14
                        color: VomaColors.inkMuted
                    }
                    Flickable {
                        id: noteScroll
                        anchors.left: noteLabel.right
                        anchors.leftMargin: 12
                        anchors.right: parent.right
                        anchors.rightMargin: 20
                        y: 6
                        readonly property int maxLines: 6
                        readonly property real lineHeight: note.lineCount > 0 ? note.contentHeight / note.lineCount : 0
                        height: note.lineCount <= maxLines
                                ? note.implicitHeight
                                : note.topPadding + note.bottomPadding + maxLines * lineHeight
                        contentWidth: width
                        contentHeight: note.implicitHeight
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        TextArea.flickable: TextArea {
                            id: note
                            objectName: "composeNote"
                            placeholderText: "..."
                            wrapMode: TextEdit.Wrap
                            textFormat: TextEdit.PlainText
                            font.family: VomaFonts.family
                            font.pixelSize: 15
                            color: VomaColors.ink
                            placeholderTextColor: VomaColors.inkMuted
                            background: null
                            text: sheet.note
                            onTextChanged: if (text !== sheet.note) sheet.note = text
                            onActiveFocusChanged: if (activeFocus) page.collapsePad()
                            Keys.onEscapePressed: keys.forceActiveFocus()
                        }
                    }
                }
                // Chips: the day and the member while their rows are not shown.
                Flow {
                    x: 20
                    width: parent.width - 40
                    spacing: 8
                    Chip {
                        objectName: "dateChip"
                        visible: !sheet.hasWhen
                        label: sheet.dateLabel
                        onTapped: page.openWhen()
                    }
                    Chip {
                        objectName: "feeChip"
                        visible: sheet.feeChip
                        label: AppLocalizations.pick("Fee", "Комиссия", "手续费")
                        selected: sheet.feesOn
                        onTapped: sheet.setFeesOn(!sheet.feesOn)
                    }
                    Chip {
                        objectName: "memberChip"
                        visible: !page.docMode && !sheet.showMemberRow
                        label: sheet.meLabel
                        onTapped: page.openMembers()
                    }
                }
                Column {
                    x: 20
                    width: parent.width - 40
                    topPadding: 8
                    Repeater {
                        model: sheet.fileNames
                        RowLayout {
                            required property string modelData
                            required property int index
                            width: parent.width
                            Text {
                                objectName: "composeFileName"
                                Layout.fillWidth: true
                                text: parent.modelData
                                textFormat: Text.PlainText
                                elide: Text.ElideMiddle
                                font.family: VomaFonts.family
                                font.pixelSize: 13
                                color: VomaColors.inkMuted
                                TapHandler {
                                    onTapped: AttachmentRoutes.open(page, sheet.attachmentBookId(), sheet.attachmentList(), parent.parent.index)
                                }
                            }
                            ClearMark { enabled: !sheet.addingFiles; onCleared: sheet.removeFile(parent.index) }
                        }
                    }
                }
                // The timeline of the document whose settlement posted the edited entry.
                Column {
                    objectName: "flowSection"
                    visible: sheet.editing && flow.events.length > 0
                    x: 20
                    width: parent.width - 40
                    topPadding: 12
                    spacing: 6
                    Text {
                        text: flow.flowTitle
                        textFormat: Text.PlainText
                        font.family: VomaFonts.family
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        color: VomaColors.ink
                    }
                    Repeater {
                        model: flow.events
                        DocFlowStep {
                            required property var modelData
                            width: parent ? parent.width : 0
                            step: modelData
                        }
                    }
                }
                }
            }
        }
    }

    // --- bottom: the bar, or on a narrow window the pad while it is open ---
    Item {
        id: dock
        anchors.bottom: parent.bottom
        width: parent.width
        height: showPad ? pad.implicitHeight : barRow.implicitHeight + 20
        readonly property bool showPad: !page.wide && page.padOpen
        visible: !sheet.showShortcuts
        Behavior on height { enabled: !VomaTheme.reducedMotion; NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }
        clip: true
        ComposeCalcPad {
            id: pad
            objectName: "composePad"
            visible: dock.showPad
            width: parent.width
            formula: sheet.padFormula
            confirmLabel: sheet.padEquals ? "=" : AppLocalizations.pick("OK", "ОК", "确定")
            onKey: name => sheet.pressKey(name)
            onConfirm: if (sheet.confirm()) page.collapsePad()
            onClear: sheet.clearAmount()
            onCollapse: page.collapsePad()
        }
        RowLayout {
            id: barRow
            visible: !dock.showPad
            x: 16
            y: 10
            width: parent.width - 32
            spacing: 8
            QuietButton {
                objectName: "composeAddAnother"
                visible: !sheet.editing && !page.docMode
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: AppLocalizations.pick("Add another", "Ещё одну", "再记一笔")
                onClicked: sheet.save(true)
            }
            QuietButton {
                objectName: "composeSaveShortcut"
                visible: !sheet.editing && !page.docMode
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: AppLocalizations.pick("Save shortcut", "Сохранить", "存为快捷")
                onClicked: page.saveShortcut()
            }
            QuietButton {
                objectName: "composeDelete"
                visible: sheet.canDelete
                text: AppLocalizations.pick("Delete entry", "Удалить запись", "删除流水")
                tone: VomaColors.errorInk
                onClicked: if (sheet.mayDelete()) deleteDialog.open()
            }
            TreasureButton {
                objectName: "composeDone"
                Layout.fillWidth: true
                Layout.preferredWidth: 2
                implicitHeight: 46
                text: AppLocalizations.pick("Done", "Готово", "完成")
                onClicked: sheet.save(false)
            }
        }
    }

    // Keys go to the amount while nothing else holds them.
    Item {
        id: keys
        objectName: "composeKeys"
        focus: true
        Keys.onPressed: event => {
            if (event.key === Qt.Key_Escape) {
                page.requestClose()
                event.accepted = true
                return
            }
            if (page.keysToAmount && sheet.handleKey(event.key, event.text, event.modifiers, event.isAutoRepeat))
                event.accepted = true
        }
    }

    // --- pickers ---
    component BottomSheet: Popup {
        parent: page
        width: page.width
        x: 0
        y: page.height - height
        modal: true
        padding: 0
        background: null
        onClosed: keys.forceActiveFocus()
        enter: Transition { NumberAnimation { property: "y"; from: page.height; duration: VomaTheme.reducedMotion ? 0 : 250; easing.type: Easing.OutCubic } }
    }

    BottomSheet {
        id: pickPopup
        objectName: "pickPopup"
        property PickPanelModel model: null
        height: Math.min(page.height * 0.8, 460)
        onClosed: {
            sheet.closePicker()
            page.padOpen = true
        }
        contentItem: Loader {
            active: pickPopup.model !== null
            sourceComponent: PickPanel {
                model: pickPopup.model
                focusSearch: page.wide
                onPicked: id => {
                    sheet.pick(id)
                    pickPopup.close()
                }
                onClosed: pickPopup.close()
                onAddRequested: {
                    const addsCategory = sheet.pickTarget === 1
                    pickPopup.close()
                    // New categories are made where they get their place in the tree.
                    if (addsCategory) categoriesSheet.createObject(page).open()
                    else newAccountSheet.createObject(page).open()
                }
            }
        }
    }

    function openWhen() {
        page.collapsePad()
        whenPopup.open()
    }
    BottomSheet {
        id: whenPopup
        objectName: "whenPopup"
        height: Math.min(page.height, whenLoader.implicitHeight)
        contentItem: Flickable {
            contentHeight: whenLoader.implicitHeight
            clip: true
            Loader {
                id: whenLoader
                width: parent.width
                active: whenPopup.visible
                sourceComponent: WhenPicker {
                    initial: sheet.hasWhen ? sheet.when : new Date()
                    initialHasTime: sheet.hasTime
                    onConfirmed: (when, hasTime) => {
                        sheet.setWhen(when, hasTime)
                        whenPopup.close()
                    }
                }
            }
        }
    }

    function openMembers() {
        page.collapsePad()
        memberPopup.choices = sheet.memberChoices()
        memberPopup.open()
    }
    BottomSheet {
        id: memberPopup
        objectName: "memberPopup"
        property var choices: []
        height: memberColumn.implicitHeight + 24
        background: Rectangle { color: VomaColors.card; radius: 20 }
        contentItem: Column {
            id: memberColumn
            topPadding: 12
            Rectangle { anchors.horizontalCenter: parent.horizontalCenter; width: 36; height: 4; radius: 2; color: VomaColors.hairline }
            Repeater {
                model: memberPopup.choices.length > 0 ? memberPopup.choices : [null]
                Item {
                    required property var modelData
                    width: memberColumn.width
                    height: 56
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 20
                        anchors.rightMargin: 20
                        spacing: 12
                        MemberFace { person: parent.parent.modelData; size: 32 }
                        Column {
                            Layout.fillWidth: true
                            Text {
                                width: parent.width
                                text: parent.parent.parent.modelData ? parent.parent.parent.modelData.label
                                                                      : AppLocalizations.pick("Members", "Участники", "成员")
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.family: VomaFonts.family
                                font.pixelSize: 15
                                color: VomaColors.ink
                            }
                            Text {
                                visible: !parent.parent.parent.modelData
                                text: AppLocalizations.pick("Unbound · Collaborate after cloud", "Не привязан · сотрудничество после облака", "未绑定 · 上云后可协作")
                                textFormat: Text.PlainText
                                font.family: VomaFonts.family
                                font.pixelSize: 12
                                color: VomaColors.inkMuted
                            }
                        }
                        Text {
                            textFormat: Text.PlainText
                            visible: parent.parent.modelData !== null && parent.parent.modelData.selected
                            text: String.fromCodePoint(0xEA5E)
                            font.family: VomaFonts.outlineIcons
                            font.pixelSize: 18
                            color: "#C8924A"
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: {
                            if (!parent.modelData) return
                            sheet.pickMember(parent.modelData.id)
                            memberPopup.close()
                        }
                    }
                }
            }
        }
    }

    function openAttachments() {
        page.collapsePad()
        attachSheet.open()
    }
    AttachSheet {
        id: attachSheet
        bookId: sheet.attachmentBookId()
        files: sheet.attachments
        busy: sheet.addingFiles
        onAddRequested: urls => sheet.addFiles(urls)
        onRemoveRequested: index => sheet.removeFile(index)
    }

    Dialog {
        id: deleteDialog
        objectName: "deleteDialog"
        parent: page
        anchors.centerIn: parent
        width: Math.min(400, page.width - 48)
        padding: 24
        modal: true
        title: AppLocalizations.pick("Delete entry", "Удалить запись", "删除流水")
        background: Rectangle { radius: 28; color: VomaColors.card }
        header: Text {
            leftPadding: 24
            rightPadding: 24
            topPadding: 24
            text: deleteDialog.title
            textFormat: Text.PlainText
            font.family: VomaFonts.family
            font.pixelSize: 20
            font.weight: Font.DemiBold
            color: VomaColors.ink
        }
        contentItem: Text {
            text: AppLocalizations.pick("Delete this entry?", "Удалить эту запись?", "删除这笔流水？")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: VomaFonts.family
            font.pixelSize: 14
            color: VomaColors.ink
        }
        footer: Item {
            implicitHeight: deleteCancel.implicitHeight + 24
            Row {
                anchors.right: parent.right
                anchors.rightMargin: 24
                spacing: 8
                QuietButton {
                    id: deleteCancel
                    objectName: "deleteCancel"
                    text: AppLocalizations.pick("Cancel", "Отмена", "取消")
                    onClicked: deleteDialog.reject()
                }
                QuietButton {
                    objectName: "deleteConfirm"
                    text: AppLocalizations.pick("Delete entry", "Удалить запись", "删除流水")
                    tone: VomaColors.errorInk
                    onClicked: deleteDialog.accept()
                }
            }
        }
        onAccepted: sheet.deleteEntry()
    }
    function openPayees() {
        page.collapsePad()
        payeePopup.open()
    }
    // The member's saved reimbursement accounts; a tap chooses one.
    BottomSheet {
        id: payeePopup
        objectName: "payeePopup"
        height: Math.min(page.height * 0.8, payeeSheet.implicitHeight + 24)
        background: Rectangle { color: VomaColors.card; radius: 20 }
        // Bumped when a payee may have been added, so the list reads the payees again.
        property int payeesRead: 0
        contentItem: PayeeSheet {
            id: payeeSheet
            choices: payeePopup.opened && payeePopup.payeesRead >= 0 ? sheet.payeeChoices() : []
            onPicked: id => {
                sheet.pickPayee(id)
                payeePopup.close()
            }
            // The new payee's page goes over the payees, which stay open beneath; adding chooses nothing.
            onAddRequested: {
                const adding = payeeEditSheet.createObject(page)
                adding.closed.connect(() => payeePopup.payeesRead++)
                adding.open()
            }
        }
    }
    Component {
        id: payeeEditSheet
        PageSheet {
            objectName: "payeeEditSheet"
            firstPage: Component { ReimbursePayeeEditPage {} }
        }
    }

    // Leaving with files taken from outside: keep them for later or remove them.
    Dialog {
        id: leaveDialog
        objectName: "leaveDialog"
        parent: page
        anchors.centerIn: parent
        width: Math.min(440, page.width - 48)
        padding: 24
        modal: true
        title: AppLocalizations.pick("Pending attachments", "Ожидающие вложения", "待处理附件")
        background: Rectangle { radius: 28; color: VomaColors.card }
        header: Text {
            leftPadding: 24
            rightPadding: 24
            topPadding: 24
            text: leaveDialog.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: VomaFonts.family
            font.pixelSize: 20
            font.weight: Font.DemiBold
            color: VomaColors.ink
        }
        // The text's width is set outright: a wrapped text that followed the
        // dialog's width would feed its own height back into the dialog's.
        contentItem: Item {
            implicitHeight: leaveBody.implicitHeight
            Text {
                id: leaveBody
                width: Math.min(440, page.width - 48) - 48
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                font.family: VomaFonts.family
                font.pixelSize: 14
                color: VomaColors.ink
                text: AppLocalizations.pick("Attachments are not saved. Keep them for later, or discard before leaving.",
                                            "Вложения не сохранены. Отложите их или удалите перед выходом.",
                                            "附件尚未保存。可以保留稍后处理，或明确移除后离开。")
            }
        }
        footer: Item {
            implicitHeight: later.implicitHeight + 24
            Row {
                anchors.right: parent.right
                anchors.rightMargin: 24
                spacing: 8
                QuietButton {
                    objectName: "leaveRemove"
                    text: AppLocalizations.pick("Remove attachments", "Удалить вложения", "移除附件")
                    onClicked: {
                        leaveDialog.close()
                        sheet.leaveWithShared("discard")
                    }
                }
                TreasureButton {
                    id: later
                    objectName: "leaveLater"
                    text: AppLocalizations.pick("Later", "Позже", "稍后处理")
                    onClicked: {
                        leaveDialog.close()
                        sheet.leaveWithShared("keep")
                    }
                }
            }
        }
    }
    Component {
        id: newAccountSheet
        NewAccountSheet {}
    }
    Component {
        id: categoriesSheet
        PageSheet {
            objectName: "categoriesSheet"
            firstPage: Component { CategoriesPage {} }
            firstProperties: ({ managing: true })
        }
    }
}
