import QtQuick
import QtMultimedia
import Voma

// A live QR reader: black while held or while the camera starts, the failure
// text when the camera could not be opened. Every valid code it reads goes to
// `scanned`; pages hold it through its controller while they use a result.
Rectangle {
    id: scanner
    required property VomaScannerController controller
    color: "black"

    // What the camera sees, filling the view and cropped at its edges.
    VideoOutput {
        id: preview
        anchors.fill: parent
        visible: !scanner.controller.held && !scanner.controller.failed
        fillMode: VideoOutput.PreserveAspectCrop
        Component.onCompleted: scanner.controller.attachPreview(preview)
    }
    PinchHandler {
        target: null
        onActiveChanged: if (active) scanner.controller.beginZoom()
        onActiveScaleChanged: if (active) scanner.controller.zoomBy(activeScale)
    }

    Text {
        objectName: "scannerFailure"
        visible: scanner.controller.failed && !scanner.controller.held
        anchors.centerIn: parent
        width: parent.width - 64
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: AppLocalizations.pick("The camera could not be opened", "Не удалось открыть камеру", "打不开相机")
        font.family: VomaFonts.family
        font.pixelSize: 16
        color: "white"
    }
}
