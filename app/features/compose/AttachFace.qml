import QtQuick
import Voma

// The square thumbnail of one attachment: a picture cropped to fill, or the tile
// of its kind (also while a stored picture is being fetched, and when it cannot be
// drawn). The picture is decoded at the tile's own size, never at the photo's.
Rectangle {
    id: face
    property string bookId: ""
    property var file: ({})
    property int side: 44

    width: side
    height: side
    radius: 12
    color: VomaColors.accentFill
    clip: true

    AttachFaceSource {
        id: faceSource
        bookId: face.bookId
        fileId: face.file.id || ""
        name: face.file.name || ""
        mime: face.file.mime || ""
        path: face.file.path || ""
        size: face.file.size || 0
    }
    Text {
        anchors.centerIn: parent
        visible: picture.status !== Image.Ready
        text: String.fromCodePoint(faceSource.icon)
        textFormat: Text.PlainText
        font.family: VomaFonts.outlineIcons
        font.pixelSize: Math.round(face.side * 0.55)
        color: faceSource.tint || VomaColors.inkMuted
    }
    Image {
        id: picture
        objectName: "attachFacePicture"
        anchors.fill: parent
        visible: status === Image.Ready
        source: faceSource.picture
        asynchronous: true
        autoTransform: true
        fillMode: Image.PreserveAspectCrop
        sourceSize.width: Math.round(face.side * Screen.devicePixelRatio)
        sourceSize.height: Math.round(face.side * Screen.devicePixelRatio)
    }
}
