import QtQuick
import Voma

// A book's cover tile, 1 : 1.32 (see CoverTile), with an edit badge on request;
// tappable when the caller wants taps.
Item {
    id: cover
    property string bookName
    property string coverPath
    property real coverWidth: 36
    property bool badge: false
    property bool tappable: false
    signal tapped

    implicitWidth: coverWidth
    implicitHeight: 1.32 * coverWidth
    Accessible.role: tappable ? Accessible.Button : Accessible.Graphic
    Accessible.name: tappable ? AppLocalizations.pick("Ledger cover", "Обложка", "账本封面") : ""

    CoverTile {
        id: tile
        objectName: "coverTile"
        x: -margin
        y: -margin
        width: implicitWidth
        height: implicitHeight
        tileWidth: cover.coverWidth
        bookName: cover.bookName
        coverPath: cover.coverPath
    }
    Rectangle {
        visible: cover.badge
        width: 20
        height: 20
        radius: 10
        x: parent.width - 16
        y: parent.height - 16
        color: "#C8924A"
        Text {
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: String.fromCodePoint(0xEB04)
            font.family: VomaFonts.outlineIcons
            font.pixelSize: 12
            color: "#1A1408"
        }
    }
    TapHandler {
        enabled: cover.tappable
        onTapped: cover.tapped()
    }
}
