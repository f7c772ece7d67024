import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Voma

// One approval document: who applied, kind, status and amount, time, category,
// accounts, reason with files, fees, the payee and the timeline. A returned
// document this member may act on is edited here and resubmitted or voided; a
// pending one gets a note and the buttons of its current step.
Rectangle {
    id: page
    objectName: "docDetailPage"
    property string docId: ""
    property int cooldown: 0
    // Inside the pager: a done document hands over instead of closing the page.
    property bool paged: false
    // What the back control and a finished action close (the pager, when paged).
    property Item closeTarget: null
    signal completed
    signal busyReported(bool flag)
    readonly property bool inPanel: StackView.view !== null && StackView.view.inPanel === true
    color: inPanel ? "transparent" : VomaColors.canvas
    readonly property color cardColor: inPanel ? VomaColors.canvas : VomaColors.card
    readonly property var view: doc.view
    readonly property string mode: view.mode || "readOnly"

    DocDetailModel {
        id: doc
        objectName: "docDetailModel"
        localeName: AppLocalizations.localeName
        docId: page.docId
        cooldown: page.cooldown
        paged: page.paged
        dark: VomaColors.dark
        onNotice: text => message.show(text)
        onRejectNotice: text => VomaNotice.show(text, "failure")
        onCloseRequested: PageNav.closePage(page.closeTarget || page)
        onCompleted: page.completed()
        onBusyReported: flag => page.busyReported(flag)
    }
    function pickAccount(row) {
        const toSide = row.picksTo === true
        const offered = doc.offeredAccounts(row.offers).map(offer => offer.id)
        pickSheet.showAccountPick(offered, row.accountId || "").then(id => { if (id) doc.pickAccount(toSide, id) })
    }
    function pickCategory() {
        pickSheet.showCategoryPick(page.view.category.id || "", ["expense"]).then(id => { if (id) doc.pickCategory(id) })
    }

    VomaAppBar {
        id: bar
        width: parent.width
        backgroundColor: "transparent"
        title: page.view.found === true ? page.view.title : ""
        backAction: () => PageNav.closePage(page.closeTarget || page)
    }

    Flickable {
        anchors.fill: parent
        anchors.topMargin: bar.height
        visible: page.view.found === true
        contentHeight: content.height + 32
        clip: true
        Column {
            id: content
            x: (parent.width - width) / 2
            y: 8
            width: Math.min(parent.width - 32, 720)
            spacing: 12

            Card {
                RowLayout {
                    width: parent.width
                    spacing: 12
                    MemberFace {
                        size: 44
                        person: ({ color: page.view.applicantColor, icon: page.view.applicantIcon })
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        Text {
                            objectName: "docHeadTitle"
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: page.view.headTitle || ""
                            elide: Text.ElideRight
                            font.family: VomaFonts.family
                            font.pixelSize: 16
                            font.weight: Font.Medium
                            color: VomaColors.ink
                        }
                        DocStatusTag { status: page.view.status || "pending" }
                    }
                    Row {
                        visible: page.mode !== "editing"
                        Layout.maximumWidth: parent.width * 0.5
                        spacing: 4
                        Text {
                            anchors.baseline: headAmount.baseline
                            textFormat: Text.PlainText
                            text: page.view.code || ""
                            font.family: VomaFonts.family
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            color: VomaColors.fromArgb(page.view.amountColor || 0)
                        }
                        Text {
                            id: headAmount
                            objectName: "docHeadAmount"
                            textFormat: Text.PlainText
                            text: page.view.amountText || ""
                            font.family: VomaFonts.family
                            font.pixelSize: page.view.amountPixelSize || 20
                            font.weight: Font.Medium
                            fontSizeMode: Text.HorizontalFit
                            color: VomaColors.fromArgb(page.view.amountColor || 0)
                        }
                    }
                }
            }

            Card {
                visible: page.mode === "editing"
                Line {
                    objectName: "docAmountRow"
                    label: AppLocalizations.pick("Amount", "Сумма", "金额")
                    value: (page.view.code || "") + " " + (page.view.editAmountText || "")
                    valueColor: VomaColors.fromArgb(page.view.amountColor || 0)
                    onTapped: ComposeRoutes.pickAmount(VomaColors.fromArgb(page.view.amountColor || 0), page.view.code,
                                                       page.view.editAmountUnits).then(units => {
                        if (units !== undefined && units !== null) doc.setAmountUnits(units)
                    })
                }
            }

            Card {
                Line {
                    label: AppLocalizations.pick("Occurrence time", "Время", "发生时间")
                    value: page.view.timeText || ""
                }
            }

            Card {
                id: details
                visible: (page.view.category && page.view.category.shown) || (page.view.accounts || []).length > 0
                         || page.view.reasonShown === true
                Line {
                    visible: page.view.category !== undefined && page.view.category.shown === true
                    objectName: "docCategoryRow"
                    label: AppLocalizations.pick("Category", "Категория", "分类")
                    value: page.view.category ? page.view.category.value || "" : ""
                    iconKey: page.view.category ? page.view.category.icon || "" : ""
                    iconColor: VomaColors.fromArgb(page.view.category ? page.view.category.color || 0 : 0)
                    onTapped: if (page.view.category.picks === true) page.pickCategory()
                    tappable: page.view.category !== undefined && page.view.category.picks === true
                }
                Repeater {
                    model: page.view.accounts || []
                    delegate: Line {
                        required property var modelData
                        objectName: "docAccountRow_" + modelData.label
                        label: modelData.label
                        value: modelData.value
                        iconKey: modelData.icon
                        iconColor: VomaColors.fromArgb(modelData.color || 0)
                        tappable: modelData.offers !== ""
                        onTapped: page.pickAccount(modelData)
                    }
                }
                Line {
                    objectName: "docPayOutRow"
                    visible: page.view.payOut !== undefined && page.view.payOut.shown === true
                    label: AppLocalizations.pick("Amount out", "Списано", "转出金额")
                    value: page.view.payOut ? page.view.payOut.value || "" : ""
                    tappable: true
                    onTapped: ComposeRoutes.pickAmount(VomaColors.fromArgb(page.view.amountColor || 0), page.view.payOut.code,
                                                       page.view.payOut.units).then(units => {
                        if (units !== undefined && units !== null) doc.setPayOutUnits(units)
                    })
                }
                Text {
                    objectName: "docPayRate"
                    visible: page.view.payOut !== undefined && (page.view.payOut.rate || "") !== ""
                    width: parent.width
                    horizontalAlignment: Text.AlignRight
                    textFormat: Text.PlainText
                    text: page.view.payOut ? page.view.payOut.rate || "" : ""
                    font.family: VomaFonts.family
                    font.pixelSize: 12
                    color: VomaColors.inkMuted
                }
                Text {
                    visible: page.view.reasonShown === true
                    topPadding: 8
                    textFormat: Text.PlainText
                    text: AppLocalizations.pick("Reason", "Причина", "事由")
                    font.family: VomaFonts.family
                    font.pixelSize: 13
                    color: VomaColors.inkMuted
                }
                RowLayout {
                    visible: page.mode === "editing"
                    width: parent.width
                    TextArea {
                        objectName: "docReasonField"
                        Layout.fillWidth: true
                        wrapMode: TextEdit.Wrap
                        textFormat: TextEdit.PlainText
                        text: doc.reasonText
                        onTextChanged: doc.reasonText = text
                        font.family: VomaFonts.family
                        font.pixelSize: 15
                        color: VomaColors.ink
                    }
                    AttachButton { count: (page.view.files || []).length; onTapped: FileDialogGuard.open(docFilePicker) }
                }
                TextEdit {
                    visible: page.mode !== "editing" && (page.view.reason || "") !== ""
                    width: parent.width
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    text: page.view.reason || ""
                    font.family: VomaFonts.family
                    font.pixelSize: 15
                    color: VomaColors.ink
                }
                Repeater {
                    model: page.view.files || []
                    delegate: RowLayout {
                        required property var modelData
                        required property int index
                        width: details.contentWidth
                        height: 44
                        AttachFace {
                            side: 40
                            bookId: page.view.bookId || ""
                            file: modelData
                        }
                        Text {
                            objectName: "docFileName"
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            verticalAlignment: Text.AlignVCenter
                            textFormat: Text.PlainText
                            text: modelData.name
                            elide: Text.ElideMiddle
                            font.family: VomaFonts.family
                            font.pixelSize: 14
                            color: VomaColors.ink
                            TapHandler { onTapped: AttachmentRoutes.open(page, page.view.bookId, page.view.files, index) }
                            HoverHandler { cursorShape: Qt.PointingHandCursor }
                        }
                        VomaListIconButton {
                            visible: page.mode === "editing"
                            icon: 0xEB55
                            tooltip: AppLocalizations.pick("Remove", "Убрать", "移除")
                            onPressed: doc.removeDocFile(index)
                        }
                    }
                }
            }

            Card {
                visible: (page.view.fees || []).length > 0
                title: AppLocalizations.pick("Fee", "Комиссия", "手续费")
                Repeater {
                    model: page.view.fees || []
                    delegate: Line {
                        required property var modelData
                        label: modelData.title
                        value: modelData.value
                        valueColor: "#C43C3C"
                    }
                }
            }

            Card {
                visible: page.view.reimburse === true
                title: AppLocalizations.pick("Receive account", "Счёт получения", "收款账户")
                Text {
                    visible: (page.view.payeeFields || []).length === 0 && (page.view.payeeImage || "") === ""
                    textFormat: Text.PlainText
                    text: AppLocalizations.pick("This document has no receiving account",
                                                "В заявке нет счёта получателя", "该单据没有收款账户")
                    font.family: VomaFonts.family
                    font.pixelSize: 14
                    color: VomaColors.inkMuted
                }
                Repeater {
                    model: page.view.payeeFields || []
                    delegate: Column {
                        required property var modelData
                        width: parent ? parent.width : 0
                        bottomPadding: 10
                        Text {
                            visible: modelData.label !== ""
                            textFormat: Text.PlainText
                            text: modelData.label
                            font.family: VomaFonts.family
                            font.pixelSize: 12
                            color: VomaColors.inkMuted
                        }
                        TextEdit {
                            width: parent.width
                            readOnly: true
                            selectByMouse: true
                            wrapMode: TextEdit.Wrap
                            textFormat: TextEdit.PlainText
                            text: modelData.value
                            font.family: VomaFonts.family
                            font.pixelSize: 15
                            color: VomaColors.ink
                        }
                    }
                }
                Text {
                    visible: (page.view.payeeImage || "") !== ""
                    textFormat: Text.PlainText
                    text: AppLocalizations.pick("Payment code", "Код оплаты", "收款码")
                    font.family: VomaFonts.family
                    font.pixelSize: 12
                    color: VomaColors.inkMuted
                }
                Image {
                    visible: (page.view.payeeImage || "") !== ""
                    width: 160
                    height: 160
                    fillMode: Image.PreserveAspectFit
                    source: visible ? "data:image/png;base64," + page.view.payeeImage : ""
                }
            }

            Card {
                visible: (page.view.timeline || []).length > 0
                title: page.view.flowTitle || ""
                Repeater {
                    model: page.view.timeline || []
                    delegate: DocFlowStep {
                        required property var modelData
                        width: parent ? parent.width : 0
                        step: modelData
                    }
                }
            }

            Card {
                visible: page.mode === "acting"
                RowLayout {
                    width: parent.width
                    TextArea {
                        objectName: "docNoteField"
                        Layout.fillWidth: true
                        placeholderText: AppLocalizations.pick("Note", "Заметка", "备注")
                        wrapMode: TextEdit.Wrap
                        textFormat: TextEdit.PlainText
                        text: doc.noteText
                        onTextChanged: doc.noteText = text
                        font.family: VomaFonts.family
                        font.pixelSize: 15
                        color: VomaColors.ink
                    }
                    AttachButton { count: doc.noteFileCount; onTapped: FileDialogGuard.open(noteFilePicker) }
                }
            }

            RowLayout {
                visible: page.view.actions !== undefined && page.view.actions.shown === true
                width: content.width
                spacing: 12
                QuietButton {
                    objectName: "docOutlinedAction"
                    Layout.fillWidth: true
                    text: page.view.actions ? page.view.actions.outlined || "" : ""
                    enabled: page.view.actions !== undefined && page.view.actions.outlinedEnabled === true
                    onClicked: {
                        if (page.mode === "editing") doc.voidDoc()
                        else if (doc.beginReject()) rejectDialog.open()
                    }
                }
                TreasureButton {
                    objectName: "docFilledAction"
                    Layout.fillWidth: true
                    text: page.view.actions ? page.view.actions.filled || "" : ""
                    enabled: page.view.actions !== undefined && page.view.actions.filledEnabled === true
                    onClicked: doc.runFilled()
                }
            }
        }
    }

    DocRejectDialog {
        id: rejectDialog
        parent: Overlay.overlay
        accept: (reason, files) => doc.reject(reason, files)
        onCancelled: doc.cancelReject()
    }
    FileDialog {
        id: noteFilePicker
        onAccepted: doc.addNoteFile(selectedFile.toString())
    }
    FileDialog {
        id: docFilePicker
        onAccepted: doc.addDocFile(selectedFile.toString())
    }
    PickSheet {
        id: pickSheet
        objectName: "docPickSheet"
    }
    ShortMessage {
        id: message
        objectName: "docMessage"
    }

    component Card: Rectangle {
        property string title: ""
        default property alias rows: cardColumn.data
        readonly property real contentWidth: cardColumn.width
        width: content.width
        height: cardColumn.implicitHeight + 24
        radius: VomaTheme.radius
        color: page.cardColor
        Column {
            id: cardColumn
            x: 16
            y: 12
            width: parent.width - 32
            spacing: 0
            Text {
                visible: parent.parent.title !== ""
                bottomPadding: 8
                textFormat: Text.PlainText
                text: parent.parent.title
                font.family: VomaFonts.family
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: VomaColors.ink
            }
        }
    }

    component Line: Item {
        id: line
        property string label
        property string value
        property string iconKey: ""
        property color iconColor: VomaColors.ink
        property color valueColor: VomaColors.ink
        property bool tappable: false
        signal tapped
        width: parent ? parent.width : 0
        height: visible ? 48 : 0
        RowLayout {
            anchors.fill: parent
            spacing: 8
            Text {
                textFormat: Text.PlainText
                text: line.label
                font.family: VomaFonts.family
                font.pixelSize: 14
                color: VomaColors.inkMuted
            }
            Item { Layout.fillWidth: true }
            Rectangle {
                visible: line.iconKey !== ""
                width: 26
                height: 26
                radius: 13
                color: Qt.rgba(line.iconColor.r, line.iconColor.g, line.iconColor.b, 0.12)
                CategoryIcon { anchors.centerIn: parent; iconKey: line.iconKey; color: line.iconColor; size: 16 }
            }
            Text {
                Layout.maximumWidth: line.width * 0.6
                textFormat: Text.PlainText
                text: line.value
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: VomaFonts.family
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: line.valueColor
            }
            VomaListChevron { visible: line.tappable }
        }
        TapHandler { enabled: line.tappable; onTapped: line.tapped() }
    }

    component AttachButton: QuietButton {
        id: attachButton
        property int count: 0
        signal tapped
        text: String.fromCodePoint(60162) + (count > 0 ? " " + count : "")
        font.family: VomaFonts.outlineIcons
        VomaToolTip {
            visible: attachButton.hovered
            text: AppLocalizations.pick("Attachments", "Вложения", "附件")
        }
        onClicked: tapped()
    }

}
