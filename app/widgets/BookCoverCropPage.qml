import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Voma

// Fits a picked photo into the cover shape by dragging and pinching; "Save"
// renders the chosen part to a fixed-size picture and closes the page with its
// path. A file that is no picture is said so, and nothing can be saved.
Rectangle {
    id: page
    objectName: "coverCropPage"
    property string sourcePath
    property bool canGoBack: true
    readonly property string title: AppLocalizations.pick("Crop cover", "Обрезать обложку", "裁切封面")
    signal backRequested
    // The rendered file's path; empty when the user left without one.
    signal finished(string path)
    color: "#14110E"

    VomaAppBar {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        backgroundColor: "transparent"
        foregroundColor: "white"
        title: page.title
        automaticallyImplyLeading: page.canGoBack
        backAction: () => { page.finished(""); page.backRequested() }
        ToolButton {
            objectName: "coverCropSave"
            enabled: cropper.loaded && !cropper.busy
            text: AppLocalizations.pick("Save", "Готово", "完成")
            font.family: VomaFonts.family
            font.pixelSize: 16
            palette.buttonText: "white"
            palette.disabled.buttonText: Qt.rgba(1, 1, 1, 0.4)
            onClicked: {
                const path = cropper.commit()
                if (path !== "") page.finished(path)
            }
        }
    }

    CoverCropper {
        id: cropper
        objectName: "coverCropper"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: hint.top
        anchors.bottomMargin: 12
        source: page.sourcePath
        PinchHandler {
            target: null
            onActiveChanged: if (active) cropper.beginGesture(centroid.position)
            onActiveScaleChanged: if (active) cropper.updateGesture(activeScale, centroid.position)
        }
        DragHandler {
            target: null
            onActiveChanged: if (active) cropper.beginGesture(centroid.position)
            onTranslationChanged: if (active) cropper.updateGesture(1, centroid.position)
        }
        WheelHandler {
            target: null
            onWheel: event => {
                cropper.beginGesture(Qt.point(0, 0))
                cropper.updateGesture(event.angleDelta.y > 0 ? 1.1 : 1 / 1.1, Qt.point(0, 0))
            }
        }
        // White over the picture's black surround, whatever the theme.
        ProgressRing {
            anchors.centerIn: parent
            visible: !cropper.loaded && !cropper.failed
            color: "white"
            trackColor: Qt.rgba(1, 1, 1, 0.25)
        }
        Text {
            objectName: "coverCropFailure"
            visible: cropper.failed
            anchors.centerIn: parent
            width: parent.width - 64
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: AppLocalizations.pick("This file is not a picture that can be opened.",
                                        "Этот файл — не изображение, которое можно открыть.",
                                        "这个文件不是可以打开的图片。")
            font.family: VomaFonts.family
            font.pixelSize: 16
            color: Qt.rgba(1, 1, 1, 0.7)
        }
    }
    Text {
        id: hint
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 24
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: AppLocalizations.pick("Drag to move, pinch to zoom. The saved cover is always the same size.",
                                    "Двигайте и масштабируйте. Размер сохранённой обложки всегда один.",
                                    "拖动图片，双指缩放。保存后的封面尺寸固定。")
        font.family: VomaFonts.family
        font.pixelSize: 13
        color: Qt.rgba(1, 1, 1, 0.7)
    }
}
