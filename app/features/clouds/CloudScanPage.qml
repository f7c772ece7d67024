import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Voma

// A cloud added from another device's cloud QR code: from the camera, from a
// picture, or typed in on the add page. A ticket is connected to at once; the
// page closes with the saved cloud 700 ms after "Connected", or offers to scan
// again after a failure.
Rectangle {
    id: page
    objectName: "cloudScanPage"
    property bool canGoBack: true
    property bool busy: false
    property var savedCloud: null
    color: "black"

    VomaScannerController {
        id: scanner
        objectName: "cloudScanner"
        onScanned: text => page.detect(text)
        onImageRead: text => {
            if (text !== "") page.accept(text)
            else page.tell(page.notTicketText)
        }
    }
    Component.onCompleted: scanner.start()
    readonly property string notTicketText: AppLocalizations.pick("This is not a private-cloud QR code",
                                                                  "Это не QR-код частного облака", "这不是私有云二维码")

    CloudConnect {
        id: connect
        objectName: "cloudScanConnect"
        localeName: AppLocalizations.localeName
        onNotTicket: {
            connecting.close()
            page.tell(page.notTicketText)
        }
        onSaved: cloud => {
            page.savedCloud = cloud
            connecting.succeed()
        }
        onFailed: text => connecting.fail(text)
        onAsked: question => page.askPinChange(question)
    }

    // Every valid code the camera reads; one at a time.
    function detect(text) {
        if (!busy && text !== "") accept(text)
    }
    function accept(text) {
        if (busy) return
        busy = true
        scanner.stop()
        connecting.failure = ""
        connecting.succeeded = false
        connecting.open()
        connect.saveTicket(text)
    }
    function resume() {
        busy = false
        scanner.start()
    }
    function tell(text) {
        const dialog = tellDialog.createObject(dialogHost(), { text: text })
        let retry = false
        dialog.accepted.connect(() => retry = true)
        dialog.closed.connect(() => {
            dialog.destroy()
            if (retry) page.resume()
            else PageNav.closePage(page, null)
        })
        dialog.open()
    }
    function askPinChange(question) {
        const dialog = pinQuestion.createObject(dialogHost(), { text: question })
        let agreed = false
        dialog.accepted.connect(() => agreed = true)
        dialog.closed.connect(() => {
            dialog.destroy()
            if (agreed) {
                connect.confirmPinChange()
            } else {
                connect.declinePinChange()
                connecting.close()
                page.resume()
            }
        })
        dialog.open()
    }
    function manual() {
        if (busy) return
        scanner.stop()
        PageNav.openPanelPage(page, addPage, {}).then(cloud => {
            if (cloud) PageNav.closePage(page, cloud)
            else scanner.start()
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
        title: AppLocalizations.pick("Add cloud setup", "Добавить облако", "添加云端配置")
    }
    Column {
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 12
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: AppLocalizations.pick("Point at the private-cloud QR code", "Наведите камеру на QR-код частного облака",
                                        "对准私有云二维码")
            textFormat: Text.PlainText
            font.family: VomaFonts.family
            font.pixelSize: 15
            color: "white"
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 16
            QuietButton {
                objectName: "cloudScanAlbum"
                tone: "white"
                enabled: !page.busy
                text: AppLocalizations.pick("Choose from photos", "Выбрать из фото", "从相册选择")
                onClicked: FileDialogGuard.open(picker)
            }
            QuietButton {
                objectName: "cloudScanManual"
                tone: "white"
                enabled: !page.busy
                text: AppLocalizations.pick("Enter manually", "Ввести вручную", "手动输入")
                onClicked: page.manual()
            }
        }
    }
    FileDialog {
        id: picker
        objectName: "cloudScanPicker"
        title: AppLocalizations.pick("Choose from photos", "Выбрать из фото", "从相册选择")
        nameFilters: ["Images (*.png *.jpg *.jpeg *.webp *.heic *.gif)"]
        onAccepted: if (!page.busy) scanner.readImage(FrameKit.localPath(selectedFile))
    }

    // Connecting to the ticket's server: a spinner, then "Connected" for 700 ms,
    // or the reason with "Cancel" (leave) and "Retry" (scan again).
    Popup {
        id: connecting
        objectName: "cloudConnecting"
        property string failure: ""
        property bool succeeded: false
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        closePolicy: Popup.NoAutoClose
        width: Math.min(360, (parent ? parent.width : 360) - 48)
        padding: 24
        function succeed() {
            succeeded = true
            done.restart()
        }
        function fail(text) {
            failure = text
        }
        Timer {
            id: done
            interval: 700
            onTriggered: {
                connecting.close()
                PageNav.closePage(page, page.savedCloud)
            }
        }
        background: Rectangle {
            radius: VomaTheme.radius
            color: VomaColors.card
        }
        contentItem: Column {
            spacing: 16
            SmoothCircularProgressIndicator {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: connecting.failure === "" && !connecting.succeeded
                width: 32
                height: 32
                color: VomaColors.gold
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: connecting.succeeded
                text: String.fromCodePoint(0xEA5E)
                textFormat: Text.PlainText
                font.family: VomaFonts.outlineIcons
                font.pixelSize: 36
                color: VomaColors.gold
            }
            Text {
                objectName: "cloudConnectingText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: connecting.failure !== "" ? connecting.failure
                    : connecting.succeeded ? AppLocalizations.pick("Connected", "Подключено", "已连接")
                    : AppLocalizations.pick("Connecting", "Подключение", "正在连接")
                font.family: VomaFonts.family
                font.pixelSize: 15
                color: VomaColors.ink
            }
            Row {
                anchors.right: parent.right
                visible: connecting.failure !== ""
                spacing: 8
                QuietButton {
                    objectName: "cloudConnectingCancel"
                    text: AppLocalizations.pick("Cancel", "Отмена", "取消")
                    onClicked: {
                        connecting.close()
                        PageNav.closePage(page, null)
                    }
                }
                TreasureButton {
                    objectName: "cloudConnectingRetry"
                    text: AppLocalizations.pick("Retry", "Повторить", "重试")
                    onClicked: {
                        connecting.close()
                        page.resume()
                    }
                }
            }
        }
    }
    Component {
        id: tellDialog
        VomaConfirmDialog {
            objectName: "cloudScanMessage"
            title: ""
            confirmText: AppLocalizations.pick("Retry", "Повторить", "重试")
        }
    }
    Component {
        id: pinQuestion
        VomaConfirmDialog {
            objectName: "cloudPinQuestion"
            title: AppLocalizations.pick("Certificate pin changed", "Отпечаток сертификата изменился", "证书指纹已变更")
            confirmText: AppLocalizations.pick("Use the new pin", "Использовать новый", "使用新指纹")
        }
    }
    Component {
        id: addPage
        AddCloudPage {}
    }
}
