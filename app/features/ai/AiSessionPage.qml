import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Voma

// The AI session: the conversation with the drafts of every answer, the composer
// with its pins and one held file, and the way to confirm drafts one by one or
// several at once. All of it lives in memory and goes when the page closes.
Rectangle {
    id: page
    objectName: "aiSessionPage"
    signal finished
    property bool leaving: false
    color: VomaColors.canvas

    AiSessionModel {
        id: session
        objectName: "aiSessionModel"
        localeName: AppLocalizations.localeName
        onSendStarted: field.text = ""
        onNotice: (text, kind) => VomaNotice.show(text, kind)
        onCloseWanted: {
            page.leaving = true
            Qt.callLater(page.finish)
        }
    }

    function finish() {
        session.close()
        page.finished()
    }
    // Asks first when open drafts or a held file would be lost.
    function requestClose() {
        if (page.leaving || !session.hasOpen) {
            page.finish()
            return
        }
        closeDialog.open()
    }
    function send() {
        if (session.sending || session.picking) return
        // What the user sends, and the answer to it, is what they read next.
        list.follow()
        session.send(field.text)
    }
    function dialogHost() {
        let host = page
        for (let at = page; at; at = at.parent) {
            if (at.isPageHost === true)
                host = at
        }
        return host
    }
    function choose(title, rows, apply) {
        const dialog = choiceComponent.createObject(page, {
            title: title,
            current: (rows.find(row => row.current) || { value: "" }).value,
            options: rows.map(row => ({ value: row.value, label: row.label }))
        })
        dialog.chosen.connect(apply)
        dialog.open()
    }
    // The pinned one picked again unpins it.
    function pickCategory() {
        const kinds = session.categoryKinds()
        if (kinds.length === 0) return
        pickSheet.showCategoryPick(session.pinnedCategoryId(), kinds).then(id => { if (id) session.pinCategory(id) })
    }
    function pickAccount() {
        pickSheet.showAccountPick(session.accountIds(), session.pinnedAccountId()).then(id => { if (id) session.pinAccount(id) })
    }
    function openDraft(id) {
        if (session.tapDraft(id) === "detail")
            ComposeRoutes.openSeed(session, id)
    }
    function openSetUp() {
        PageNav.openPanelPage(page, Qt.createComponent("qrc:/Voma/features/ai/AiSettingsPage.qml"), { canGoBack: true })
    }

    // --- the title bar ---
    RowLayout {
        id: bar
        x: 8
        width: parent.width - 16
        height: 56
        spacing: 4
        VomaListIconButton {
            objectName: "aiSessionClose"
            // Notices arrive beside the bar's buttons, never over them.
            readonly property bool noticesKeepClear: true
            icon: 0xEB55
            tooltip: AppLocalizations.pick("Close", "Закрыть", "关闭")
            onPressed: page.requestClose()
        }
        Column {
            Layout.fillWidth: true
            Text {
                width: parent.width
                text: AppLocalizations.pick("AI bookkeeping", "ИИ-учёт", "AI 记账")
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: VomaFonts.family
                font.pixelSize: 17
                font.weight: Font.DemiBold
                color: VomaColors.ink
            }
            Text {
                width: parent.width
                text: session.bookName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: VomaFonts.family
                font.pixelSize: 12
                color: VomaColors.inkMuted
            }
        }
        QuietButton {
            objectName: session.selecting ? "aiConfirmSelected" : "aiManual"
            readonly property bool noticesKeepClear: true
            tone: VomaColors.accentInk
            enabled: !session.selecting || session.selectedCount > 0
            text: session.selecting ? AppLocalizations.pick("Confirm ", "Подтвердить ", "确认 ") + session.selectedCount
                                    : AppLocalizations.pick("Manual", "Вручную", "手记")
            font.family: VomaFonts.family
            font.pixelSize: 15
            onClicked: session.selecting ? session.confirmSelected() : ComposeRoutes.openCompose()
        }
    }

    // --- the banner without a ready service ---
    Rectangle {
        id: banner
        objectName: "aiNoModel"
        visible: session.noModel
        anchors.top: bar.bottom
        x: 12
        width: parent.width - 24
        height: visible ? 44 : 0
        radius: 12
        color: VomaColors.card
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 14
            anchors.rightMargin: 6
            Text {
                Layout.fillWidth: true
                text: AppLocalizations.pick("No model is ready", "Нет готовой модели", "还没有可用的模型")
                textFormat: Text.PlainText
                font.family: VomaFonts.family
                font.pixelSize: 14
                color: VomaColors.ink
            }
            QuietButton {
                objectName: "aiSetUp"
                tone: VomaColors.accentInk
                text: AppLocalizations.pick("Set up", "Настроить", "去配置")
                onClicked: page.openSetUp()
            }
        }
    }

    // --- the conversation ---
    ListView {
        id: list
        objectName: "aiTurns"
        anchors.top: banner.bottom
        anchors.topMargin: 8
        anchors.bottom: composer.top
        x: 12
        width: parent.width - 24
        clip: true
        spacing: 12
        model: session.turns
        // Every change of the session hands the list its turns anew, and a new
        // model starts the list at its top: the list goes back to the newest turn,
        // or to the turn the user had scrolled to, at the same height. Only the
        // user's own scrolling decides which.
        property bool following: true
        property int restingIndex: -1
        property real restingOffset: 0
        onMovementEnded: {
            following = contentHeight - height - (contentY - originY) < 72
            remember()
        }
        onModelChanged: Qt.callLater(keepPlace)
        onContentHeightChanged: if (following && !moving) Qt.callLater(keepPlace)
        // The turn at the top of the view and how far above the top it starts.
        function remember() {
            restingIndex = -1
            for (let dy = 0; dy < height && restingIndex < 0; dy += 6) {
                const index = indexAt(width / 2, contentY + dy)
                if (index >= 0) {
                    restingIndex = index
                    restingOffset = contentY - itemAtIndex(index).y
                }
            }
        }
        function keepPlace() {
            if (moving) return
            if (following) {
                positionViewAtEnd()
                return
            }
            if (restingIndex < 0 || restingIndex >= count) return
            positionViewAtIndex(restingIndex, ListView.Beginning)
            const item = itemAtIndex(restingIndex)
            if (item) contentY = Math.max(originY, Math.min(item.y + restingOffset, originY + contentHeight - height))
        }
        function follow() {
            following = true
            Qt.callLater(keepPlace)
        }
        TapHandler {
            onTapped: {
                field.focus = false
                session.exitSelecting()
            }
        }
        footer: Item {
            width: list.width
            height: session.sending ? 44 : 0
            Rectangle {
                visible: session.sending
                objectName: "aiThinking"
                width: thinking.implicitWidth + 28
                height: 36
                radius: 14
                color: VomaColors.card
                RowLayout {
                    id: thinking
                    anchors.centerIn: parent
                    spacing: 6
                    Text {
                        text: AppLocalizations.pick("Reading", "Смотрю", "正在看")
                        textFormat: Text.PlainText
                        font.family: VomaFonts.family
                        font.pixelSize: 14
                        color: VomaColors.inkMuted
                    }
                    Repeater {
                        model: 3
                        Rectangle {
                            required property int index
                            width: 5
                            height: 5
                            radius: 2.5
                            color: VomaColors.inkMuted
                            SequentialAnimation on opacity {
                                running: session.sending && !VomaTheme.reducedMotion
                                loops: Animation.Infinite
                                PauseAnimation { duration: index * 300 }
                                NumberAnimation { from: 0.25; to: 1; duration: 450 }
                                NumberAnimation { from: 1; to: 0.25; duration: 450 }
                            }
                        }
                    }
                }
            }
            // An answer may trickle in without end: the wait can be given up
            // without closing the session.
            QuietButton {
                objectName: "aiCancelWait"
                visible: session.sending
                anchors.verticalCenter: parent.verticalCenter
                anchors.right: parent.right
                tone: VomaColors.accentInk
                text: AppLocalizations.pick("Cancel", "Отмена", "取消")
                font.family: VomaFonts.family
                font.pixelSize: 14
                onClicked: session.cancelSend()
            }
        }
        delegate: Item {
            id: turn
            required property var modelData
            required property int index
            width: list.width
            height: content.height
            Loader {
                id: content
                width: parent.width
                sourceComponent: turn.modelData.kind === "reply" ? replyView
                               : turn.modelData.kind === "user" ? userView : lineView
                property var turnData: turn.modelData
            }
        }
    }

    Component {
        id: lineView
        Item {
            readonly property var turnInfo: parent && parent.turnData ? parent.turnData : ({ kind: "", text: "", imageUrl: "", fileName: "", cards: [] })
            width: parent ? parent.width : 0
            height: bubble.height
            Rectangle {
                id: bubble
                width: Math.min(lineText.implicitWidth + 28, parent.width * 0.8)
                height: lineText.implicitHeight + 20
                radius: 14
                color: turnInfo.kind === "error" ? "transparent" : VomaColors.card
                Text {
                    id: lineText
                    objectName: turnInfo.kind === "error" ? "aiErrorLine" : "aiGreetLine"
                    x: 14
                    y: 10
                    width: Math.min(implicitWidth, bubble.parent.width * 0.8 - 28)
                    text: turnInfo.text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.family: VomaFonts.family
                    font.pixelSize: 14
                    color: turnInfo.kind === "error" ? VomaColors.inkMuted : VomaColors.ink
                }
            }
        }
    }
    Component {
        id: userView
        Item {
            readonly property var turnInfo: parent && parent.turnData ? parent.turnData : ({ kind: "", text: "", imageUrl: "", fileName: "", cards: [] })
            width: parent ? parent.width : 0
            height: userBubble.height
            Rectangle {
                id: userBubble
                anchors.right: parent.right
                width: Math.min(Math.max(userColumn.implicitWidth, 40) + 28, parent.width * 0.8)
                height: userColumn.implicitHeight + 20
                radius: 14
                color: VomaColors.accentFill
                ColumnLayout {
                    id: userColumn
                    x: 14
                    y: 10
                    width: parent.width - 28
                    spacing: 8
                    Image {
                        visible: turnInfo.imageUrl.length > 0
                        Layout.alignment: Qt.AlignRight
                        Layout.preferredWidth: 56
                        Layout.preferredHeight: 56
                        source: turnInfo.imageUrl
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                    }
                    AiDocFace {
                        visible: turnInfo.fileName.length > 0
                        Layout.alignment: Qt.AlignRight
                        name: turnInfo.fileName
                    }
                    Text {
                        objectName: "aiUserLine"
                        visible: turnInfo.text.length > 0
                        Layout.alignment: Qt.AlignRight
                        Layout.maximumWidth: userBubble.parent.width * 0.8 - 28
                        text: turnInfo.text
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.family: VomaFonts.family
                        font.pixelSize: 14
                        color: VomaColors.ink
                    }
                }
            }
        }
    }
    Component {
        id: replyView
        Column {
            readonly property var turnInfo: parent && parent.turnData ? parent.turnData : ({ kind: "", text: "", imageUrl: "", fileName: "", cards: [] })
            width: parent ? parent.width : 0
            spacing: 10
            Repeater {
                model: turnInfo.cards
                AiDraftCard {
                    required property var modelData
                    objectName: "aiDraft_" + modelData.id
                    width: parent.width
                    draft: modelData
                    selecting: session.selecting
                    onTapped: page.openDraft(modelData.id)
                    onPressed: session.pressDraft(modelData.id)
                    onConfirmed: session.confirm(modelData.id)
                }
            }
        }
    }

    // --- the composer ---
    ColumnLayout {
        id: composer
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 10
        x: 12
        width: parent.width - 24
        spacing: 8
        Flickable {
            Layout.fillWidth: true
            Layout.preferredHeight: 34
            contentWidth: chips.width
            flickableDirection: Flickable.HorizontalFlick
            clip: true
            Row {
                id: chips
                spacing: 8
                AiPinChip {
                    objectName: "aiPinKind"
                    label: session.kindChip
                    pinned: session.kindPinned
                    onTapped: page.choose(AppLocalizations.pick("Type", "Тип", "记账类型"), session.kindRows(),
                                          value => session.pinKind(value))
                    onCleared: session.clearPin("kind")
                }
                AiPinChip {
                    objectName: "aiPinCategory"
                    label: session.categoryChip
                    pinned: session.categoryPinned
                    inert: session.categoryInert
                    onTapped: page.pickCategory()
                    onCleared: session.clearPin("category")
                }
                AiPinChip {
                    objectName: "aiPinAccount"
                    label: session.accountChip
                    pinned: session.accountPinned
                    onTapped: page.pickAccount()
                    onCleared: session.clearPin("account")
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: panel.implicitHeight + 12
                radius: 20
                color: VomaColors.card
                ColumnLayout {
                    id: panel
                    x: 10
                    y: 6
                    width: parent.width - 20
                    spacing: 6
                    ProgressRing {
                        visible: session.picking
                        Layout.preferredWidth: 20
                        Layout.preferredHeight: 20
                    }
                    Item {
                        objectName: "aiHeldFile"
                        visible: session.heldName.length > 0
                        Layout.preferredWidth: heldFace.width + 8
                        Layout.preferredHeight: heldFace.height + 6
                        Item {
                            id: heldFace
                            y: 6
                            width: session.heldImageUrl.length > 0 ? 56 : heldDoc.implicitWidth
                            height: session.heldImageUrl.length > 0 ? 56 : heldDoc.implicitHeight
                            Image {
                                visible: session.heldImageUrl.length > 0
                                anchors.fill: parent
                                source: session.heldImageUrl
                                fillMode: Image.PreserveAspectCrop
                                asynchronous: true
                            }
                            AiDocFace {
                                id: heldDoc
                                visible: session.heldImageUrl.length === 0
                                name: session.heldName
                            }
                        }
                        Rectangle {
                            objectName: "aiRemoveHeld"
                            x: heldFace.width - 12
                            y: 0
                            width: 18
                            height: 18
                            radius: 9
                            color: VomaColors.ink
                            Text {
                                anchors.centerIn: parent
                                textFormat: Text.PlainText
                                text: String.fromCodePoint(0xEB55)
                                font.family: VomaFonts.outlineIcons
                                font.pixelSize: 12
                                color: VomaColors.canvas
                            }
                            TapHandler { onTapped: session.removeHeld() }
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        VomaListIconButton {
                            objectName: "aiAttach"
                            enabled: !session.sending && !session.picking
                            icon: 0xEB02
                            tooltip: AppLocalizations.pick("Choose attachment", "Выбрать вложение", "选择附件")
                            onPressed: attachMenu.popup()
                        }
                        TextArea {
                            id: field
                            objectName: "aiComposerField"
                            Layout.fillWidth: true
                            Layout.maximumHeight: 4 * 22 + 16
                            placeholderText: AppLocalizations.pick("Text, or one file", "Текст или один файл", "文字，或加上一个文件")
                            textFormat: TextEdit.PlainText
                            wrapMode: TextEdit.Wrap
                            background: null
                            font.family: VomaFonts.family
                            font.pixelSize: 15
                            color: VomaColors.ink
                            placeholderTextColor: VomaColors.inkMuted
                            Keys.onReturnPressed: event => {
                                if (event.modifiers & Qt.ShiftModifier) { event.accepted = false; return }
                                event.accepted = true
                                page.send()
                            }
                        }
                    }
                }
            }
            RoundButton {
                id: sendButton
                objectName: "aiSend"
                Layout.preferredWidth: 44
                Layout.preferredHeight: 44
                enabled: !session.sending && !session.picking
                text: String.fromCodePoint(0xEB1E)
                font.family: VomaFonts.outlineIcons
                font.pixelSize: 20
                onClicked: page.send()
                // The theme's gold in both themes: the control style's own grey is light in the dark one.
                contentItem: Text {
                    textFormat: Text.PlainText
                    text: sendButton.text
                    font: sendButton.font
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: VomaColors.onGold
                    opacity: sendButton.enabled ? 1 : 0.5
                }
                background: Rectangle {
                    radius: width / 2
                    color: VomaColors.gold
                    opacity: !sendButton.enabled ? 0.4 : sendButton.down ? 0.85 : 1
                }
            }
        }
    }

    Menu {
        id: attachMenu
        objectName: "aiAttachMenu"
        // Drawn like the program's own sheets, whatever the toolkit's style.
        background: Rectangle {
            implicitWidth: 200
            radius: 12
            color: VomaColors.card
            border.width: 1
            border.color: VomaColors.hairline
        }
        MenuItem {
            text: AppLocalizations.pick("Photos", "Галерея", "相册")
            onTriggered: { fileDialog.photo = true; FileDialogGuard.open(fileDialog) }
        }
        MenuItem {
            text: AppLocalizations.pick("Choose attachment", "Выбрать вложение", "选择附件")
            onTriggered: { fileDialog.photo = false; FileDialogGuard.open(fileDialog) }
        }
    }
    FileDialog {
        id: fileDialog
        property bool photo: false
        nameFilters: photo ? ["* (*.png *.jpg *.jpeg *.webp *.gif *.heic *.heif)"]
                           : ["* (*.png *.jpg *.jpeg *.webp *.gif *.heic *.heif *.pdf *.doc *.docx *.xls *.xlsx *.csv *.tsv *.txt)"]
        onAccepted: session.pickFile(selectedFile.toString(), photo)
    }

    PickSheet {
        id: pickSheet
        objectName: "aiPickSheet"
    }
    Component {
        id: choiceComponent
        ChoiceDialog {
            parent: page
        }
    }
    VomaConfirmDialog {
        id: closeDialog
        objectName: "aiCloseDialog"
        title: AppLocalizations.pick("Close this session?", "Закрыть эту сессию?", "关掉这次记账？")
        text: AppLocalizations.pick("Drafts you have not confirmed will be discarded. Records already saved stay in the ledger.",
                                    "Неподтверждённые черновики пропадут. Уже записанное останется в книге.",
                                    "还没确认的草稿会丢掉。已经记下的还在账上。")
        confirmText: AppLocalizations.pick("Clear", "Очистить", "清除")
        destructive: true
        onAccepted: {
            page.leaving = true
            Qt.callLater(page.finish)
        }
    }
}
