import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Voma

// One entry, read-only: its accounts and amounts, time, category path, member,
// note, attachments and, for an entry a settled document posted, that document's
// timeline. Edit opens the entry sheet when this member may change the entry;
// tapping an account asks the ledger to show the entry under that account.
Rectangle {
    id: page
    objectName: "txDetailPage"
    property string txId: ""
    property string accountId: ""   // the ledger's account that opened the page
    property bool canLocate: false
    property bool closeable: false  // shown in the side pane
    signal backRequested
    signal closeRequested
    signal locateRequested(string accountId)

    color: closeable ? "transparent" : VomaColors.canvas

    TxDetailModel {
        id: detail
        txId: page.txId
        openedFrom: page.accountId
        canLocate: page.canLocate
        locale: AppLocalizations.localeName
    }

    function openFile(index) {
        AttachmentRoutes.open(page, detail.bookId, detail.files, index)
    }

    function locate(id) {
        if (!id) return
        if (!closeable && page.accountId.length > 0 && page.accountId === id) {
            PageNav.closePage(page, { txId: page.txId, accountId: id })
            return
        }
        if (canLocate) locateRequested(id)
    }
    function edit() {
        ComposeRoutes.openEditTx(page.txId).then(deleted => {
            if (deleted !== true || !page.visible) return
            if (page.closeable) page.closeRequested()
            else PageNav.closePage(page)
        })
    }
    function openHistory() {
        PageNav.openPanelPage(page, Qt.createComponent("qrc:/Voma/features/book/OpRecordDetailPage.qml"), {
            canGoBack: true, bookId: detail.bookId, scope: "tx", subjectId: page.txId
        })
    }
    readonly property color amountTone: detail.type === "expense" ? VomaColors.amountExpense
                                        : detail.type === "income" ? VomaColors.amountIncome : VomaColors.amountTransfer
    // A copy of an attachment where the user chooses; the dialog suggests its name.
    function saveCopy(file) {
        saveDialog.fileId = file.id
        saveDialog.selectedFile = saveDialog.currentFolder + "/" + encodeURIComponent(file.name)
        FileDialogGuard.open(saveDialog)
    }
    FileDialog {
        id: saveDialog
        property string fileId
        title: AppLocalizations.pick("Save", "Сохранить", "保存")
        fileMode: FileDialog.SaveFile
        acceptLabel: AppLocalizations.pick("Save", "Сохранить", "保存")
        onAccepted: detail.saveFile(fileId, selectedFile, currentFolder)
    }
    Connections {
        target: detail
        function onSaveFinished(ok) {
            if (ok) VomaNotice.show(AppLocalizations.pick("Saved", "Сохранено", "已保存"), "success")
            else VomaNotice.show(AppLocalizations.pick("Couldn't save this file", "Не удалось сохранить файл", "无法保存此文件"), "failure")
        }
    }
    function colorOf(argb) { return "#" + (argb >>> 0).toString(16).padStart(8, "0") }

    component Card: Rectangle {
        default property alias content: cardColumn.data
        width: parent ? parent.width : 0
        implicitHeight: cardColumn.implicitHeight + 24
        radius: 20
        color: VomaColors.card
        border.color: VomaColors.hairline
        clip: true
        Column {
            id: cardColumn
            x: 16
            y: 12
            width: parent.width - 32
            spacing: 10
        }
    }
    component Fact: Item {
        id: fact
        property string label
        property string value
        visible: value.trim().length > 0
        width: parent ? parent.width : 0
        implicitHeight: Math.max(labelText.implicitHeight, valueText.implicitHeight)
        Text {
            textFormat: Text.PlainText
            id: labelText
            width: 96
            text: fact.label
            font.family: VomaFonts.family
            font.pixelSize: 14
            color: VomaColors.inkMuted
        }
        Text {
            id: valueText
            anchors.left: labelText.right
            anchors.right: parent.right
            text: fact.value
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignRight
            wrapMode: Text.Wrap
            font.family: VomaFonts.family
            font.pixelSize: 14
            font.weight: Font.Medium
            color: VomaColors.ink
        }
    }

    // ---- top bar ---------------------------------------------------------------------
    // In the side pane a close button of its own closes the pane; pushed, the bar's
    // usual back control.
    VomaAppBar {
        id: bar
        width: parent.width
        backgroundColor: "transparent"
        leading: page.closeable ? closeButton : null
        backAction: () => page.backRequested()
        title: detail.found ? detail.title : ""
        Text {
            textFormat: Text.PlainText
            id: editButton
            objectName: "editTx"
            visible: detail.found && detail.canEdit
            width: visible ? 40 : 0
            height: 40
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: String.fromCodePoint(0xEB04)
            font.family: VomaFonts.outlineIcons
            font.pixelSize: 22
            color: VomaColors.ink
            VomaToolTip {
                visible: editHover.hovered
                text: AppLocalizations.pick("Edit entry", "Править запись", "改流水")
            }
            HoverHandler { id: editHover }
            TapHandler { onTapped: page.edit() }
        }
    }
    Component {
        id: closeButton
        Text {
            textFormat: Text.PlainText
            objectName: "closePane"
            width: 40
            height: 40
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: String.fromCodePoint(0xEB55)
            font.family: VomaFonts.outlineIcons
            font.pixelSize: 22
            color: VomaColors.ink
            VomaToolTip {
                visible: closeHover.hovered
                text: AppLocalizations.pick("Close", "Закрыть", "关闭")
            }
            HoverHandler { id: closeHover }
            TapHandler { onTapped: page.closeRequested() }
        }
    }

    Flickable {
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        visible: detail.found
        contentHeight: cards.implicitHeight + 24
        clip: true
        Column {
            id: cards
            x: 16
            width: parent.width - 32
            spacing: 12

            Card {
                objectName: "accountsCard"
                Repeater {
                    model: detail.accountLines
                    Item {
                        id: accountLine
                        required property var modelData
                        objectName: "accountLine-" + modelData.accountId
                        width: parent.width
                        height: 44
                        Rectangle {
                            id: tile
                            width: 36
                            height: 36
                            radius: 10
                            anchors.verticalCenter: parent.verticalCenter
                            color: Qt.rgba(0, 0, 0, 0)
                            Rectangle {
                                anchors.fill: parent
                                radius: parent.radius
                                color: page.colorOf(accountLine.modelData.iconColor)
                                opacity: 0.14
                            }
                            CategoryIcon {
                                anchors.centerIn: parent
                                iconKey: accountLine.modelData.iconKey
                                color: page.colorOf(accountLine.modelData.iconColor)
                                size: 22
                            }
                        }
                        Text {
                            anchors.left: tile.right
                            anchors.leftMargin: 12
                            anchors.right: amountText.left
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            text: accountLine.modelData.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.family: VomaFonts.family
                            font.pixelSize: 15
                            color: VomaColors.ink
                        }
                        Text {
                            textFormat: Text.PlainText
                            id: amountText
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            text: accountLine.modelData.amount
                            font.family: VomaFonts.family
                            font.pixelSize: 17
                            font.weight: Font.DemiBold
                            color: page.amountTone
                        }
                        TapHandler {
                            enabled: accountLine.modelData.tappable
                            onTapped: page.locate(accountLine.modelData.accountId)
                        }
                    }
                }
            }

            Card {
                Fact {
                    label: AppLocalizations.pick("Time", "Время", "时间")
                    value: detail.time
                }
            }

            // The entry's change records, with who made each and when.
            Card {
                objectName: "txHistoryCard"
                Item {
                    width: parent.width
                    height: 24
                    Text {
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        text: AppLocalizations.pick("Change history", "История изменений", "修改记录")
                        textFormat: Text.PlainText
                        font.family: VomaFonts.family
                        font.pixelSize: 14
                        color: VomaColors.ink
                    }
                    VomaListChevron {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    TapHandler { onTapped: page.openHistory() }
                }
            }

            Card {
                objectName: "detailsCard"
                visible: detail.hasDetails
                Row {
                    visible: detail.categoryPath.length > 0
                    spacing: 10
                    CategoryIcon {
                        iconKey: detail.categoryIcon
                        color: page.colorOf(detail.categoryColor)
                        size: 24
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: detail.categoryPath
                        textFormat: Text.PlainText
                        font.family: VomaFonts.family
                        font.pixelSize: 15
                        color: VomaColors.ink
                    }
                }
                Fact {
                    label: AppLocalizations.pick("Members", "Участники", "成员")
                    value: detail.member
                }
                // The note: as it was written, or as a table when it holds tabs.
                Item {
                    objectName: "noteText"
                    visible: detail.note.trim().length > 0 && detail.noteGrid.length === 0
                    width: parent.width
                    implicitHeight: noteEdit.implicitHeight
                    Text {
                        textFormat: Text.PlainText
                        id: noteLabel
                        width: 96
                        text: AppLocalizations.pick("Note", "Заметка", "备注")
                        font.family: VomaFonts.family
                        font.pixelSize: 14
                        color: VomaColors.inkMuted
                    }
                    TextEdit {
                        id: noteEdit
                        anchors.left: noteLabel.right
                        anchors.right: parent.right
                        readOnly: true
                        selectByMouse: true
                        persistentSelection: true
                        text: detail.note
                        textFormat: TextEdit.PlainText
                        horizontalAlignment: TextEdit.AlignRight
                        wrapMode: TextEdit.Wrap
                        font.family: VomaFonts.family
                        font.pixelSize: 14
                        font.weight: Font.Medium
                        color: VomaColors.ink
                        selectionColor: VomaColors.accentFill
                    }
                }
                Item {
                    objectName: "noteGrid"
                    visible: detail.noteGrid.length > 0
                    width: parent.width
                    height: gridFlick.height
                    Text {
                        textFormat: Text.PlainText
                        width: 96
                        text: AppLocalizations.pick("Note", "Заметка", "备注")
                        font.family: VomaFonts.family
                        font.pixelSize: 14
                        color: VomaColors.inkMuted
                    }
                    Flickable {
                        id: gridFlick
                        anchors.right: parent.right
                        width: Math.min(parent.width - 96, grid.implicitWidth)
                        height: grid.implicitHeight
                        contentWidth: grid.implicitWidth
                        flickableDirection: Flickable.HorizontalFlick
                        clip: true
                        // Every column as wide as its widest cell; each cell fills its column.
                        GridLayout {
                            id: grid
                            columns: detail.noteGrid.length > 0 ? detail.noteGrid[0].length : 1
                            columnSpacing: 0
                            rowSpacing: 0
                            Repeater {
                                model: detail.noteGrid.length > 0 ? [].concat.apply([], detail.noteGrid) : []
                                Rectangle {
                                    required property string modelData
                                    Layout.fillWidth: true
                                    implicitWidth: cell.implicitWidth + 12
                                    implicitHeight: cell.implicitHeight + 8
                                    color: "transparent"
                                    border.color: VomaColors.hairline
                                    Text {
                                        id: cell
                                        anchors.right: parent.right
                                        anchors.rightMargin: 6
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: parent.modelData
                                        textFormat: Text.PlainText
                                        font.family: VomaFonts.family
                                        font.pixelSize: 14
                                        font.weight: Font.Medium
                                        color: VomaColors.ink
                                    }
                                }
                            }
                        }
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    visible: detail.files.length > 0
                    text: AppLocalizations.pick("Attachments", "Вложения", "附件")
                    font.family: VomaFonts.family
                    font.pixelSize: 14
                    color: VomaColors.inkMuted
                }
                Repeater {
                    model: detail.files
                    Item {
                        id: fileRow
                        objectName: "txFileRow"
                        required property var modelData
                        required property int index
                        width: parent.width
                        height: 48
                        // The whole row but its save button opens the attachment.
                        TapHandler {
                            onTapped: point => {
                                if (point.position.x < saveButton.x) page.openFile(fileRow.index)
                            }
                        }
                        HoverHandler { cursorShape: Qt.PointingHandCursor }
                        AttachFace {
                            id: face
                            side: 40
                            anchors.verticalCenter: parent.verticalCenter
                            bookId: detail.bookId
                            file: fileRow.modelData
                        }
                        Text {
                            textFormat: Text.PlainText
                            id: saveButton
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            width: 40
                            height: 40
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            text: String.fromCodePoint(0xEA96)
                            font.family: VomaFonts.outlineIcons
                            font.pixelSize: 24
                            color: VomaColors.inkMuted
                            VomaToolTip {
                                visible: saveHover.hovered
                                text: AppLocalizations.pick("Save", "Сохранить", "保存")
                            }
                            HoverHandler { id: saveHover }
                            objectName: "txFileSave"
                            TapHandler { onTapped: page.saveCopy(fileRow.modelData) }
                        }
                        Text {
                            anchors.left: face.right
                            anchors.leftMargin: 12
                            anchors.right: saveButton.left
                            anchors.verticalCenter: parent.verticalCenter
                            text: fileRow.modelData.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.family: VomaFonts.family
                            font.pixelSize: 14
                            color: VomaColors.ink
                        }
                    }
                }
            }

            Card {
                objectName: "timelineCard"
                visible: detail.events.length > 0
                Text {
                    text: detail.flowTitle
                    textFormat: Text.PlainText
                    font.family: VomaFonts.family
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    color: VomaColors.ink
                }
                Repeater {
                    model: detail.events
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
