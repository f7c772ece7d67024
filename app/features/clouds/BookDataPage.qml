import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Voma

// The owner's page for where one book lives: on this device or on one of the
// saved clouds, the owner's own devices of a cloud book, and deleting the book.
// Anyone else, or a book that is not the current one, gets an empty page that
// closes itself once, unless a move is running.
Rectangle {
    id: page
    objectName: "bookDataPage"
    property bool canGoBack: true
    property string bookId: ""
    property bool leaveScheduled: false
    property bool completed: false
    property bool busyShown: false
    readonly property bool inPanel: StackView.view !== null && StackView.view.inPanel === true
    color: inPanel ? "transparent" : VomaColors.canvas
    readonly property color cardColor: inPanel ? VomaColors.canvas : VomaColors.card
    readonly property string inUseText: AppLocalizations.pick("This cloud is in use and cannot be removed.",
                                                              "Облако используется, удалить его настройки нельзя.",
                                                              "不可删除正在使用的云端。")
    readonly property string leavingText: AppLocalizations.pick("Organizing the ledger and leaving the cloud.",
                                                                "Приводим книгу в порядок и выходим из облака.",
                                                                "正在整理账本并退出云端。")

    BookData {
        id: bookData
        objectName: "bookData"
        localeName: AppLocalizations.localeName
        bookId: page.bookId
        onMessage: text => message.show(text)
        onChanged: page.checkGate()
        onDeleteEnded: (step, text) => page.deleteEnded(step, text)
    }
    Component.onCompleted: {
        completed = true
        checkGate()
    }
    // The screen stays on while a move runs; the hold goes with the page.
    ScreenWakeHold {
        active: bookData.switching
    }

    // Access gate: a page that does not serve closes itself, once.
    function checkGate() {
        if (!completed || bookData.serves || leaveScheduled) return
        leaveScheduled = true
        Qt.callLater(() => { if (page.StackView.view) PageNav.closePage(page) })
    }
    function dialogHost() {
        let host = page
        for (let at = page; at; at = at.parent) {
            if (at.isPageHost === true)
                host = at
        }
        return host
    }
    // A question; the promise answers true only for the confirm button.
    function ask(properties, component) {
        return new Promise(resolve => {
            const q = (component || question).createObject(dialogHost(), properties)
            let yes = false
            q.accepted.connect(() => yes = true)
            // A dialog closed because the window is going is already being destroyed.
            q.closed.connect(() => {
                resolve(yes)
                if (typeof q.destroy === "function") q.destroy()
            })
            q.open()
        })
    }

    // --- devices, clouds and deleting ------------------------------------------
    function removePeer(device) {
        if (bookData.removingId !== "") return
        ask({ title: AppLocalizations.pick("Remove device", "Удалить устройство", "移除设备"),
              text: AppLocalizations.pick("After removal, that device will wipe this ledger on its next cloud sync.",
                                          "После удаления то устройство сотрёт эту книгу при следующей синхронизации.",
                                          "移除后，该设备会在下次云同步时清除此账本。") })
            .then(yes => { if (yes) bookData.removeDevice(device.id) })
    }
    function forgetCloud(row) {
        if (row.inUse) {
            message.show(inUseText)
            return
        }
        const removeLabel = AppLocalizations.pick("Remove from list", "Убрать из списка", "从列表删除")
        ask({ title: removeLabel, confirmText: removeLabel, destructive: true,
              text: AppLocalizations.pick("This only removes it from this device's list. Ledgers already using that server stay connected.",
                                          "Облако уберётся только из списка на этом устройстве. Книги на этом сервере останутся подключены.",
                                          "仅从本机列表移除，已使用该服务器的账本仍保持连接。") })
            .then(yes => { if (yes) bookData.forgetCloud(row.id) })
    }
    function deleteBook() {
        const label = AppLocalizations.pick("Delete ledger", "Удалить книгу", "删除账本")
        ask({ title: label, confirmText: label, destructive: true, countdown: 10,
              text: bookData.lastDevice
                    ? AppLocalizations.pick("This is the last device. The ledger will be gone and cannot be recovered.",
                                            "Это последнее устройство. Книга исчезнет навсегда, восстановить её будет нельзя.",
                                            "这是最后一台设备，账本将被删除且无法恢复。")
                    : AppLocalizations.pick("This ledger will be removed from this device. You can still open it on the other device.",
                                            "Книга будет удалена с этого устройства. На другом устройстве она останется.",
                                            "此账本将从本机移除，仍可在其他设备上打开。") })
            .then(yes => { if (yes) bookData.deleteBook(false) })
    }
    function deleteEnded(step, text) {
        if (step === "home") {
            PageNav.popToHome(page)
            return
        }
        if (step === "message") {
            message.show(text)
            return
        }
        const choice = offlineChoice.createObject(dialogHost())
        let answer = "dismissed"
        choice.cancelChosen.connect(() => answer = "retry")
        choice.accepted.connect(() => answer = "continue")
        choice.closed.connect(() => {
            choice.destroy()
            if (answer === "retry") bookData.deleteBook(false)
            else if (answer === "continue") bookData.deleteBook(true)
            else bookData.stopDeleting()
        })
        choice.open()
    }
    function addDevice() {
        PageNav.openPanelPage(page, ownerDevicePage, { bookId: page.bookId })
    }

    // --- moves between this device and a cloud ---------------------------------
    function showBusy(text, upload) {
        if (busyShown) return
        busyShown = true
        busy.text = text
        busy.upload = upload
        busy.open()
    }
    function hideBusy() {
        if (!busyShown) return
        busyShown = false
        busy.close()
    }
    function beginMove() {
        bookData.beginMove()
    }
    function endMove() {
        hideBusy()
        bookData.finishMove()
    }
    // The answer of the attachment check, once it comes.
    function gaps() {
        return new Promise(resolve => {
            const once = (inspected, count, rows) => {
                bookData.gapsChecked.disconnect(once)
                resolve({ inspected: inspected, count: count, rows: rows })
            }
            bookData.gapsChecked.connect(once)
            bookData.checkAttachments()
        })
    }
    function askGaps(title, text, confirmLabel, rows) {
        return ask({ title: title, text: text, confirmText: confirmLabel, rows: rows }, gapsQuestion)
    }
    // True once the cloud carries a creation token: at once when it has one, else
    // after the user typed one and the cloud was saved again with it.
    function ensureToken(cloudId) {
        if (bookData.cloudHasToken(cloudId)) return Promise.resolve(true)
        return new Promise(resolve => {
            const answered = typed => {
                if (typed === "") {
                    resolve(false)
                    return
                }
                const saved = ok => {
                    bookData.tokenSaved.disconnect(saved)
                    resolve(ok)
                }
                bookData.tokenSaved.connect(saved)
                bookData.saveToken(cloudId, typed)
            }
            tokenDialog.createObject(dialogHost(), { resolve: answered }).open()
        })
    }
    function pickCloud(row) {
        if (bookData.switching || bookData.alreadyOn(row.id)) return
        ask({ title: row.title, confirmText: AppLocalizations.pick("Confirm", "Подтвердить", "确认"),
              text: AppLocalizations.pick("Going back online creates a new cloud ledger. It does not rejoin the old one. To rejoin that ledger, have another owner device invite this one.",
                                          "Возврат в облако создаёт новую облачную книгу, а не подключает старую. Чтобы вернуться к старой, попросите другое устройство владельца пригласить это.",
                                          "重新上云会新建一个云端账本，不会重新加入旧账本。如需加入旧账本，请让另一台所有者设备邀请本机。") })
            .then(yes => {
                if (!yes) return
                beginMove()
                showBusy(AppLocalizations.pick("Checking attachments on this device…", "Проверяем вложения на устройстве…", "正在检查本机附件…"), false)
                gaps().then(found => {
                    hideBusy()
                    if (!found.inspected) {
                        message.show(bookData.moveErrorLocked())
                        endMove()
                        return
                    }
                    const go = found.count === 0 ? Promise.resolve(true)
                        : askGaps(AppLocalizations.pick("Some attachments are missing locally", "Некоторых вложений нет на устройстве", "部分附件本机缺失"),
                                  bookData.missingBeforeUpload(found.count),
                                  AppLocalizations.pick("Remove links and upload", "Убрать ссылки и загрузить", "移除链接并上传"), found.rows)
                    go.then(agreed => agreed ? ensureToken(row.id) : false).then(ready => {
                        if (!ready) {
                            endMove()
                            return
                        }
                        showBusy("", true)
                        const ended = (text, home) => {
                            bookData.moveEnded.disconnect(ended)
                            hideBusy()
                            if (text !== "") message.show(text)
                            if (home) {
                                endMove()
                                PageNav.popToHome(page)
                                return
                            }
                            endMove()
                        }
                        bookData.moveEnded.connect(ended)
                        bookData.publish(row.id)
                    })
                })
            })
    }
    function useLocal() {
        if (bookData.switching || !bookData.isCloud) return
        const last = bookData.lastDevice
        ask({ title: AppLocalizations.pick("Switch to on-device ledger", "Перенести книгу на устройство", "切换为本机账本"),
              destructive: last,
              confirmText: last ? AppLocalizations.pick("Delete and switch", "Удалить и перейти", "删除并切换")
                                : AppLocalizations.pick("Leave and switch", "Выйти и перейти", "退出并切换"),
              text: last ? AppLocalizations.pick("After switching, the cloud data and member data will be deleted. Members of this ledger will lose it.",
                                                 "После перехода данные в облаке и данные участников будут удалены. Участники потеряют эту книгу.",
                                                 "切换后，云端数据和成员数据将被删除，成员将失去此账本。")
                         : AppLocalizations.pick("After switching, this device leaves the cloud ledger. The ledger stays separate from the cloud.",
                                                 "После перехода это устройство выйдет из облачной книги. Книга будет отдельно от облака.",
                                                 "切换后，本机将退出云端账本，账本与云端分开。") })
            .then(yes => {
                if (!yes) return
                beginMove()
                showBusy(page.leavingText, false)
                const ended = (step, text) => {
                    bookData.leaveEnded.disconnect(ended)
                    if (step === "home") {
                        endMove()
                        PageNav.popToHome(page)
                    } else if (step === "message") {
                        hideBusy()
                        message.show(text)
                        endMove()
                    } else {
                        forcedSwitch()
                    }
                }
                bookData.leaveEnded.connect(ended)
                bookData.leave(false)
            })
    }
    // The cloud could not be reached: the book may be cut loose from it.
    function forcedSwitch() {
        gaps().then(found => {
            hideBusy()
            if (!found.inspected) {
                message.show(bookData.moveErrorLocked())
                endMove()
                return
            }
            askGaps(AppLocalizations.pick("Could not connect to “", "Не удалось подключиться к «", "无法连接到“") + bookData.cloudName
                        + AppLocalizations.pick("”", "»", "”"),
                    found.count === 0
                        ? AppLocalizations.pick("All attachments are saved on this device. Switch to local? The old cloud will remain unchanged.",
                                                "Все вложения сохранены на этом устройстве. Перейти на устройство? Старое облако не изменится.",
                                                "所有附件都已保存在本机。切换为本机账本？旧云端保持不变。")
                        : bookData.missingBeforeSwitch(found.count),
                    AppLocalizations.pick("Confirm switch", "Подтвердить переход", "确认切换"), found.rows)
                .then(agreed => {
                    if (!agreed) {
                        bookData.cancelTransfer()
                        endMove()
                        return
                    }
                    showBusy(page.leavingText, false)
                    const ended = (step, text) => {
                        bookData.leaveEnded.disconnect(ended)
                        hideBusy()
                        if (step === "home") {
                            endMove()
                            PageNav.popToHome(page)
                            return
                        }
                        message.show(text)
                        endMove()
                    }
                    bookData.leaveEnded.connect(ended)
                    bookData.leave(true)
                })
        })
    }

    VomaAppBar {
        id: bar
        width: parent.width
        backgroundColor: "transparent"
        automaticallyImplyLeading: page.canGoBack
        title: AppLocalizations.pick("Ledger data", "Данные книги", "账本数据")
    }
    Flickable {
        visible: bookData.serves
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
                objectName: "bookDataUnfinished"
                visible: bookData.pendingTransfer
                width: parent.width
                cardColor: page.cardColor
                RowLayout {
                    width: parent.width
                    height: 56
                    Text {
                        Layout.leftMargin: 16
                        Layout.fillWidth: true
                        text: AppLocalizations.pick("The previous ledger task is unfinished", "Предыдущая задача книги не завершена", "上次账本任务未完成")
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.family: VomaFonts.family
                        font.pixelSize: 15
                        color: VomaColors.ink
                    }
                    QuietButton {
                        objectName: "bookDataContinue"
                        Layout.rightMargin: 8
                        enabled: !bookData.switching
                        tone: VomaColors.deepGold
                        text: AppLocalizations.pick("Continue task", "Продолжить", "继续任务")
                        onClicked: bookData.resumeTransfer()
                    }
                }
            }
            CardColumn {
                width: parent.width
                cardColor: page.cardColor
                CloudChoiceRow {
                    objectName: "bookDataLocal"
                    hairline: false
                    enabled: !bookData.switching
                    title: AppLocalizations.pick("On this device", "На этом устройстве", "仅本机")
                    subtitle: AppLocalizations.pick("Stays on this device. No sync.", "Хранится только здесь, без синхронизации.", "只保存在本机，不同步。")
                    chosen: !bookData.isCloud
                    onTapped: page.useLocal()
                }
            }
            SectionTitle {
                text: AppLocalizations.pick("Private cloud", "Частное облако", "私有云")
            }
            Text {
                width: parent.width
                wrapMode: Text.Wrap
                text: bookData.isCloud
                      ? AppLocalizations.pick("This ledger syncs to the cloud below. Switch back to local before moving it.",
                                              "Книга синхронизируется с облаком ниже. Чтобы перенести её, сначала верните её на устройство.",
                                              "此账本同步到下方云端。如需迁移，请先切回本机。")
                      : AppLocalizations.pick("Tap a saved cloud to sync this ledger there. The server cannot read the entries.",
                                              "Выберите сохранённое облако, чтобы синхронизировать книгу там. Сервер не может читать записи.",
                                              "点选已保存的云端即可同步此账本，服务器无法读取账目内容。")
                textFormat: Text.PlainText
                font.family: VomaFonts.family
                font.pixelSize: 13
                color: VomaColors.inkMuted
            }
            CardColumn {
                objectName: "bookDataClouds"
                width: parent.width
                cardColor: page.cardColor
                Text {
                    visible: !bookData.isCloud && bookData.clouds.length === 0
                    width: parent.width
                    padding: 16
                    text: AppLocalizations.pick("No private clouds yet", "Частных облаков пока нет", "还没有私有云")
                    textFormat: Text.PlainText
                    font.family: VomaFonts.family
                    font.pixelSize: 15
                    color: VomaColors.inkMuted
                }
                Repeater {
                    model: bookData.clouds
                    CloudChoiceRow {
                        id: cloudRow
                        required property var modelData
                        required property int index
                        objectName: modelData.bare ? "bookDataBareCloud" : "bookDataCloud_" + modelData.id
                        hairline: index > 0
                        enabled: !bookData.switching || modelData.bare
                        title: modelData.title
                        subtitle: modelData.subtitle
                        chosen: modelData.chosen
                        onTapped: if (!modelData.bare) page.pickCloud(modelData)
                        VomaListIconButton {
                            visible: !cloudRow.modelData.bare
                            objectName: "bookDataShare"
                            icon: 0xEB21
                            tooltip: AppLocalizations.pick("Share", "Поделиться", "分享")
                            onPressed: PageNav.openPanelPage(page, sharePage, { cloud: bookData.cloudById(cloudRow.modelData.id) })
                        }
                        VomaListIconButton {
                            visible: !cloudRow.modelData.bare
                            objectName: "bookDataForget"
                            icon: 0xEB41
                            color: cloudRow.modelData.inUse ? Qt.rgba(VomaColors.ink.r, VomaColors.ink.g, VomaColors.ink.b, 0.38) : VomaColors.ink
                            tooltip: cloudRow.modelData.inUse ? page.inUseText
                                                              : AppLocalizations.pick("Remove from list", "Убрать из списка", "从列表删除")
                            onPressed: page.forgetCloud(cloudRow.modelData)
                        }
                    }
                }
                LinkRow {
                    objectName: "bookDataScan"
                    visible: !bookData.isCloud
                    glyph: 0xEBC8
                    label: AppLocalizations.pick("Scan to add", "Добавить по QR", "扫码添加")
                    onTapped: PageNav.openPanelPage(page, scanPage, {})
                }
            }
            SectionTitle {
                visible: bookData.isCloud
                text: AppLocalizations.pick("My devices", "Мои устройства", "我的设备")
            }
            CardColumn {
                objectName: "bookDataDevices"
                visible: bookData.isCloud
                width: parent.width
                cardColor: page.cardColor
                DeviceRow {
                    hairline: false
                    glyph: 0xEA89
                    title: AppLocalizations.pick("This device", "Это устройство", "本机")
                    subtitle: bookData.deviceCode
                }
                Repeater {
                    model: bookData.devices
                    DeviceRow {
                        id: deviceRow
                        required property var modelData
                        objectName: "bookDataDevice_" + modelData.id
                        glyph: modelData.phone ? 0xEA8A : 0xEA89
                        title: modelData.title
                        subtitle: modelData.subtitle
                        ProgressRing {
                            visible: bookData.removingId === deviceRow.modelData.id
                            anchors.verticalCenter: parent.verticalCenter
                            width: 20
                            height: 20
                        }
                        VomaListIconButton {
                            objectName: "bookDataRemoveDevice"
                            visible: bookData.removingId !== deviceRow.modelData.id
                            enabled: bookData.removingId === ""
                            icon: 0xEB41
                            tooltip: AppLocalizations.pick("Remove device", "Удалить устройство", "移除设备")
                            onPressed: page.removePeer(deviceRow.modelData)
                        }
                    }
                }
                LinkRow {
                    objectName: "bookDataAddDevice"
                    enabled: !bookData.deviceLimit
                    glyph: 0xEB0B
                    label: AppLocalizations.pick("Add device", "Добавить устройство", "添加设备")
                    note: bookData.deviceLimit ? AppLocalizations.pick("Device limit reached. Remove an unused device to add a new one.",
                                                                   "Достигнут предел устройств. Удалите неиспользуемое, чтобы добавить новое.",
                                                                   "设备数量已达上限。请先移除不用的设备再添加。") : ""
                    chevron: !bookData.deviceLimit
                    onTapped: page.addDevice()
                }
            }
            QuietButton {
                objectName: "bookDataDelete"
                visible: bookData.owner
                enabled: !bookData.deleting
                tone: "#C43C3C"
                text: AppLocalizations.pick("Delete ledger", "Удалить книгу", "删除账本")
                onClicked: page.deleteBook()
            }
        }
    }
    ShortMessage {
        id: message
        objectName: "bookDataMessage"
    }

    component DeviceRow: Rectangle {
        id: row
        property int glyph
        property string title
        property string subtitle
        property bool hairline: true
        default property alias trailing: ends.data
        width: parent ? parent.width : 0
        implicitHeight: 60
        color: "transparent"
        Rectangle {
            visible: row.hairline
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 16
            height: 1
            color: VomaColors.hairline
        }
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 8
            spacing: 12
            Text {
                text: String.fromCodePoint(row.glyph)
                textFormat: Text.PlainText
                font.family: VomaFonts.outlineIcons
                font.pixelSize: 22
                color: VomaColors.ink
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    objectName: "deviceTitle"
                    Layout.fillWidth: true
                    text: row.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.family: VomaFonts.family
                    font.pixelSize: 15
                    color: VomaColors.ink
                }
                Text {
                    objectName: "deviceSubtitle"
                    Layout.fillWidth: true
                    text: row.subtitle
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.family: VomaFonts.family
                    font.pixelSize: 13
                    color: VomaColors.inkMuted
                }
            }
            Row {
                id: ends
            }
        }
    }
    component LinkRow: Rectangle {
        id: link
        property int glyph
        property string label
        property string note: ""
        property bool chevron: false
        signal tapped
        width: parent ? parent.width : 0
        implicitHeight: note === "" ? 52 : 68
        color: "transparent"
        Rectangle {
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 16
            height: 1
            color: VomaColors.hairline
        }
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 12
            spacing: 12
            Text {
                text: String.fromCodePoint(link.glyph)
                textFormat: Text.PlainText
                font.family: VomaFonts.outlineIcons
                font.pixelSize: 20
                color: link.enabled ? VomaColors.deepGold : VomaColors.inkMuted
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    Layout.fillWidth: true
                    text: link.label
                    textFormat: Text.PlainText
                    font.family: VomaFonts.family
                    font.pixelSize: 15
                    color: link.enabled ? VomaColors.deepGold : VomaColors.inkMuted
                }
                Text {
                    objectName: "linkNote"
                    Layout.fillWidth: true
                    visible: link.note !== ""
                    text: link.note
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.family: VomaFonts.family
                    font.pixelSize: 12
                    color: VomaColors.inkMuted
                }
            }
            VomaListChevron {
                visible: link.chevron
            }
        }
        TapHandler {
            enabled: link.enabled
            onTapped: link.tapped()
        }
    }
    Component {
        id: question
        CountdownQuestion {
            objectName: "bookDataQuestion"
        }
    }
    Component {
        id: gapsQuestion
        CountdownQuestion {
            id: gapsDialog
            objectName: "bookDataGapsQuestion"
            property var rows: []
            contentItem: Column {
                spacing: 8
                Text {
                    width: gapsDialog.cardWidth - 48
                    text: gapsDialog.text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.family: VomaFonts.family
                    font.pixelSize: 15
                    color: VomaColors.ink
                }
                QuietButton {
                    objectName: "bookDataViewAffected"
                    visible: gapsDialog.rows.length > 0
                    leftPadding: 0
                    tone: VomaColors.deepGold
                    text: AppLocalizations.pick("View affected records", "Показать затронутые записи", "查看受影响记录")
                    onClicked: affected.createObject(page.dialogHost(), { rows: gapsDialog.rows }).open()
                }
            }
        }
    }
    Component {
        id: tokenDialog
        CreateTokenDialog {}
    }
    Component {
        id: affected
        Dialog {
            id: list
            objectName: "bookDataAffected"
            property var rows: []
            parent: Overlay.overlay
            anchors.centerIn: parent
            modal: true
            width: Math.min(520, (parent ? parent.width : 520) - 48)
            padding: 20
            onClosed: destroy()
            background: Rectangle {
                radius: 28
                color: VomaColors.card
            }
            header: Text {
                padding: 20
                bottomPadding: 0
                text: AppLocalizations.pick("View affected records", "Показать затронутые записи", "查看受影响记录")
                textFormat: Text.PlainText
                font.family: VomaFonts.family
                font.pixelSize: 18
                font.weight: Font.DemiBold
                color: VomaColors.ink
            }
            contentItem: ListView {
                implicitHeight: Math.min(contentHeight, 440)
                clip: true
                model: list.rows
                delegate: Column {
                    required property var modelData
                    width: ListView.view.width
                    bottomPadding: 10
                    Text {
                        objectName: "affectedTitle"
                        width: parent.width
                        text: parent.modelData.title
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.family: VomaFonts.family
                        font.pixelSize: 14
                        color: VomaColors.ink
                    }
                    Text {
                        objectName: "affectedSubtitle"
                        width: parent.width
                        text: parent.modelData.subtitle
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.family: VomaFonts.family
                        font.pixelSize: 13
                        color: VomaColors.inkMuted
                    }
                }
            }
            footer: Row {
                layoutDirection: Qt.RightToLeft
                padding: 16
                TreasureButton {
                    text: AppLocalizations.pick("Save", "Готово", "完成")
                    onClicked: list.close()
                }
            }
        }
    }
    Component {
        id: offlineChoice
        VomaConfirmDialog {
            objectName: "bookDataOfflineChoice"
            title: AppLocalizations.pick("Delete ledger", "Удалить книгу", "删除账本")
            text: AppLocalizations.pick("Could not reach the cloud to delete this ledger. If you continue, members still using the cloud ledger are unaffected, but you will lose control of it.",
                                        "Не удалось связаться с облаком, чтобы удалить книгу. Если продолжить, участники облачной книги её сохранят, но вы потеряете над ней управление.",
                                        "无法连接云端删除此账本。继续的话，仍在使用云端账本的成员不受影响，但你将失去对它的管理。")
            cancelText: AppLocalizations.pick("Retry", "Повторить", "重试")
            confirmText: AppLocalizations.pick("Continue delete", "Удалить здесь", "继续删除")
        }
    }
    // The progress of a move, over the whole window; only the move closes it.
    Popup {
        id: busy
        objectName: "bookDataBusy"
        property string text: ""
        property bool upload: false
        readonly property var view: {
            VomaScope.overlay
            bookData.switching
            return VomaScope.transferVeilIn(AppLocalizations.localeName)
        }
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        closePolicy: Popup.NoAutoClose
        width: Math.min(420, (parent ? parent.width : 420) - 48)
        padding: 24
        onClosed: page.busyShown = false
        background: Rectangle {
            radius: 28
            color: VomaColors.card
        }
        contentItem: Loader {
            property string phaseKey: busy.view.key
            onPhaseKeyChanged: if (active) { active = false; active = true }
            sourceComponent: TaskProgress {
                objectName: "bookDataProgress"
                wrapLabel: true
                label: busy.upload || busy.view.working ? busy.view.label : busy.text
                hasProgress: busy.view.hasProgress
                done: busy.view.done
                total: busy.view.total
                showCounter: true
                percentLabel: {
                    switch (busy.view.percentText) {
                    case "switchLocal": return percent => AppLocalizations.switchLocalProgress(percent)
                    case "cloudCheck": return percent => AppLocalizations.uploadCloudCheckProgress(percent)
                    case "uploadBook": return percent => AppLocalizations.uploadBookProgress(percent)
                    default: return null
                    }
                }
            }
        }
    }
    Component {
        id: ownerDevicePage
        OwnerDevicePage {}
    }
    Component {
        id: sharePage
        CloudSharePage {}
    }
    Component {
        id: scanPage
        CloudScanPage {}
    }
}
