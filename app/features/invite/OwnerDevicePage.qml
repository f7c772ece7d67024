import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Voma

// Adds one more device of the owner's own to a cloud book, with the owner's
// access: after a first warning the device's card is read from the camera, a
// picture or pasted text, the user confirms again and names the device. The page
// closes once the device was added, or when the first warning is declined.
Rectangle {
    id: page
    objectName: "ownerDevicePage"
    property bool canGoBack: true
    property string bookId: ""
    property bool warned: false
    property bool busy: false
    color: "black"

    OwnerDeviceAdd {
        id: adding
        objectName: "ownerDeviceAdd"
        localeName: AppLocalizations.localeName
        bookId: page.bookId
        onDone: PageNav.closePage(page, true)
        onRefused: text => {
            page.busy = false
            message.show(text)
        }
    }
    VomaScannerController {
        id: scanner
        objectName: "ownerScanner"
        onScanned: text => page.detect(text)
        onImageRead: text => page.pictureRead(text)
    }
    Component.onCompleted: Qt.callLater(warnFirst)

    function dialogHost() {
        let host = page
        for (let at = page; at; at = at.parent) {
            if (at.isPageHost === true)
                host = at
        }
        return host
    }
    function warnFirst() {
        const warning = firstWarning.createObject(dialogHost())
        let yes = false
        warning.accepted.connect(() => yes = true)
        warning.closed.connect(() => {
            warning.destroy()
            if (yes) {
                page.warned = true
                scanner.start()
            } else {
                PageNav.closePage(page)
            }
        })
        warning.open()
    }
    function detect(text) {
        if (!busy && warned && text !== "") accept(text)
    }
    function accept(text) {
        if (busy) return
        if (!InviteScan.isDeviceCard(text)) {
            message.show(InviteScan.notCardText(AppLocalizations.localeName))
            return
        }
        busy = true
        const naming = nameDialog.createObject(dialogHost())
        let name = ""
        naming.named.connect(typed => name = typed)
        naming.closed.connect(() => {
            naming.destroy()
            if (name === "") page.busy = false
            else adding.add(text, name)
        })
        naming.open()
    }
    function pictureRead(text) {
        busy = false
        scanner.start()
        if (text === "") message.show(InviteScan.notCardText(AppLocalizations.localeName))
        else accept(text)
    }
    function album() {
        if (busy || !warned) return
        busy = true
        scanner.stop()
        FileDialogGuard.open(picker)
    }
    function manual() {
        if (busy || !warned) return
        manualDialog.createObject(dialogHost()).open()
    }

    VomaScanner {
        visible: page.warned
        anchors.fill: parent
        controller: scanner
    }
    VomaScanFrame {
        anchors.fill: parent
    }
    Rectangle {
        objectName: "ownerDeviceWorking"
        visible: adding.working
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.54)
        ProgressRing {
            anchors.centerIn: parent
            width: 40
            height: 40
            color: "white"
        }
        MouseArea { anchors.fill: parent }
    }
    VomaAppBar {
        width: parent.width
        backgroundColor: "black"
        foregroundColor: "white"
        automaticallyImplyLeading: page.canGoBack
        title: AppLocalizations.pick("Add device", "Добавить устройство", "添加设备")
    }
    Row {
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 16
        QuietButton {
            objectName: "ownerScanAlbum"
            tone: "white"
            enabled: page.warned && !page.busy
            text: AppLocalizations.pick("Choose from photos", "Выбрать из фото", "从相册选择")
            onClicked: page.album()
        }
        QuietButton {
            objectName: "ownerScanManual"
            tone: "white"
            enabled: page.warned && !page.busy
            text: AppLocalizations.pick("Enter manually", "Ввести вручную", "手动输入")
            onClicked: page.manual()
        }
    }
    FileDialog {
        id: picker
        title: AppLocalizations.pick("Choose from photos", "Выбрать из фото", "从相册选择")
        nameFilters: ["Images (*.jpg *.jpeg *.png *.heic *.webp *.gif)"]
        onAccepted: scanner.readImage(FrameKit.localPath(selectedFile))
        onRejected: {
            page.busy = false
            scanner.start()
        }
    }
    ShortMessage {
        id: message
        objectName: "ownerDeviceMessage"
    }
    Component {
        id: firstWarning
        VomaConfirmDialog {
            objectName: "ownerDeviceWarning"
            closePolicy: Popup.NoAutoClose
            title: AppLocalizations.pick("Notice", "Внимание", "提示")
            text: AppLocalizations.pick("You are adding an owner device. It will have the same access as the ledger owner, including deleting the ledger. Confirm this device is yours.",
                                        "Вы добавляете устройство владельца. У него будут те же права, что у владельца книги, включая удаление книги. Подтвердите, что это ваше устройство.",
                                        "你正在添加所有者设备，它将拥有与账本所有者相同的权限，包括删除账本。请确认这是你自己的设备。")
            confirmText: AppLocalizations.pick("Confirm", "Подтвердить", "确认")
        }
    }
    Component {
        id: nameDialog
        VomaConfirmDialog {
            id: naming
            objectName: "ownerDeviceNameDialog"
            property bool error: false
            signal named(string name)
            closePolicy: Popup.NoAutoClose
            title: AppLocalizations.pick("Add device", "Добавить устройство", "添加设备")
            confirmText: AppLocalizations.pick("Confirm", "Подтвердить", "确认")
            function submit() {
                const trimmed = nameField.text.trim()
                if (trimmed === "") {
                    error = true
                    return
                }
                named(trimmed)
                close()
            }
            contentItem: Column {
                spacing: 12
                Text {
                    width: naming.cardWidth - 48
                    wrapMode: Text.Wrap
                    text: AppLocalizations.pick("Confirm again that you are adding this ledger to your own device, not someone else's.",
                                                "Ещё раз подтвердите, что добавляете книгу на своё устройство, а не чужое.",
                                                "请再次确认：你是把账本添加到自己的设备，而不是别人的设备。")
                    textFormat: Text.PlainText
                    font.family: VomaFonts.family
                    font.pixelSize: 15
                    color: VomaColors.ink
                }
                TextField {
                    id: nameField
                    objectName: "ownerDeviceNameField"
                    width: naming.cardWidth - 48
                    focus: true
                    placeholderText: AppLocalizations.pick("Device name", "Название устройства", "设备名称")
                    font.family: VomaFonts.family
                    onTextChanged: naming.error = false
                    onAccepted: naming.submit()
                }
                Text {
                    objectName: "ownerDeviceNameError"
                    visible: naming.error
                    text: AppLocalizations.pick("Enter a device name first", "Сначала введите название устройства", "请先输入设备名称")
                    textFormat: Text.PlainText
                    font.family: VomaFonts.family
                    font.pixelSize: 13
                    color: "#C43C3C"
                }
            }
            // Confirm checks the name before the dialog may close.
            confirmCloses: false
            onConfirmPressed: submit()
            Component.onCompleted: nameField.forceActiveFocus()
        }
    }
    Component {
        id: manualDialog
        ManualCardDialog {
            namePrefix: "owner"
            onEntered: text => page.accept(text)
        }
    }
}
