import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Voma

// Takes in another device's device card from the camera, a picture or pasted
// text, and hands it on: without a member to the invite confirm page, with one
// to the add-device page. The page closes with true once that page did; any
// other way back resumes scanning. In a cloud book "Cloud setup" shows the
// book's cloud, without its token, for the other device to add.
Rectangle {
    id: page
    objectName: "inviteMemberScanPage"
    property bool canGoBack: true
    // None invites a new member; a member id adds a device to that member.
    property string memberId: ""
    // The role ids the add-device page starts with; null takes the member's.
    property var permGroupIds: null
    property bool busy: false
    readonly property var bookCloud: InviteScan.joinOnlyCloud()
    color: "black"

    VomaScannerController {
        id: scanner
        objectName: "inviteScanner"
        onScanned: text => page.detect(text)
        onImageRead: text => page.pictureRead(text)
    }
    Component.onCompleted: scanner.start()

    function detect(text) {
        if (!busy && text !== "") accept(text)
    }
    function accept(text) {
        if (busy) return
        if (!InviteScan.isDeviceCard(text)) {
            message.show(InviteScan.notCardText(AppLocalizations.localeName))
            return
        }
        busy = true
        scanner.stop()
        const next = memberId === ""
            ? PageNav.openPanelPage(page, confirmPage, { cardText: text })
            : PageNav.openPanelPage(page, addDevicePage,
                                    { cardText: text, memberId: memberId, permGroupIds: permGroupIds })
        next.then(result => {
            if (result === true) {
                PageNav.closePage(page, true)
                return
            }
            page.busy = false
            scanner.start()
        })
    }
    function pictureRead(text) {
        busy = false
        scanner.start()
        if (text === "") message.show(InviteScan.notCardText(AppLocalizations.localeName))
        else accept(text)
    }
    function pictureChosen(path) {
        scanner.readImage(path)
    }
    function album() {
        if (busy) return
        busy = true
        scanner.stop()
        FileDialogGuard.open(picker)
    }
    function manual() {
        if (busy) return
        manualDialog.createObject(dialogHost()).open()
    }
    function shareCloud() {
        const cloud = InviteScan.joinOnlyCloud()
        if (busy || !cloud.url) return
        busy = true
        scanner.stop()
        PageNav.openPanelPage(page, sharePage, { cloud: cloud }).then(() => {
            page.busy = false
            scanner.start()
        })
    }
    function dialogHost() {
        let host = page
        for (let at = page; at; at = at.parent) {
            if (at.isPageHost === true)
                host = at
        }
        return host
    }

    VomaScanner {
        anchors.fill: parent
        controller: scanner
    }
    VomaScanFrame {
        anchors.fill: parent
    }
    VomaAppBar {
        id: bar
        width: parent.width
        backgroundColor: "black"
        foregroundColor: "white"
        automaticallyImplyLeading: page.canGoBack
        title: page.memberId === "" ? AppLocalizations.pick("Invite a member", "Пригласить участника", "邀请成员")
                                    : AppLocalizations.pick("Add device", "Добавить устройство", "添加设备")
    }
    Column {
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 12
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 16
            QuietButton {
                objectName: "inviteScanAlbum"
                tone: "white"
                enabled: !page.busy
                text: AppLocalizations.pick("Choose from photos", "Выбрать из фото", "从相册选择")
                onClicked: page.album()
            }
            QuietButton {
                objectName: "inviteScanManual"
                tone: "white"
                enabled: !page.busy
                text: AppLocalizations.pick("Enter manually", "Ввести вручную", "手动输入")
                onClicked: page.manual()
            }
        }
        Column {
            objectName: "inviteCloudSetup"
            visible: page.bookCloud.url !== undefined
            anchors.horizontalCenter: parent.horizontalCenter
            opacity: page.busy ? 0.38 : 1
            spacing: 4
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: String.fromCodePoint(0xEA76)
                textFormat: Text.PlainText
                font.family: VomaFonts.outlineIcons
                font.pixelSize: 28
                color: "white"
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: AppLocalizations.pick("Cloud setup", "Настройки облака", "云端配置")
                textFormat: Text.PlainText
                font.family: VomaFonts.family
                font.pixelSize: 12
                color: "white"
            }
            TapHandler { onTapped: page.shareCloud() }
        }
    }
    FileDialog {
        id: picker
        title: AppLocalizations.pick("Choose from photos", "Выбрать из фото", "从相册选择")
        nameFilters: ["Images (*.jpg *.jpeg *.png *.heic *.webp *.gif)"]
        onAccepted: page.pictureChosen(FrameKit.localPath(selectedFile))
        onRejected: {
            page.busy = false
            scanner.start()
        }
    }
    ShortMessage {
        id: message
        objectName: "inviteScanMessage"
    }
    Component {
        id: manualDialog
        ManualCardDialog {
            namePrefix: "invite"
            onEntered: text => page.accept(text)
        }
    }
    Component {
        id: confirmPage
        InviteMemberConfirmPage {}
    }
    Component {
        id: addDevicePage
        AddMemberDevicePage {}
    }
    Component {
        id: sharePage
        CloudSharePage {}
    }
}
