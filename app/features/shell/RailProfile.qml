import QtQuick
import Voma

// The foot of the side rail: the local profile's avatar and, while the labels
// show, its name; a tap opens the profile's page.
Rectangle {
    id: profile
    objectName: "railProfile"
    property bool labelsShown: true
    property bool widthOpen: true
    // The rail sits 12 px inside the panel: the row's content starts 28 px from its edge.
    property real sideInset: 16
    signal tapped

    ProfileFace { id: face }

    implicitHeight: 56
    radius: 20
    color: tap.pressed ? Qt.rgba(0.5, 0.5, 0.5, 0.12) : "transparent"
    Accessible.role: Accessible.Button
    Accessible.name: face.name

    Row {
        anchors.verticalCenter: parent.verticalCenter
        x: profile.widthOpen ? profile.sideInset : (parent.width - width) / 2
        width: profile.labelsShown ? parent.width - 2 * profile.sideInset : implicitWidth
        spacing: 12
        Rectangle {
            objectName: "railProfileAvatar"
            anchors.verticalCenter: parent.verticalCenter
            width: 24
            height: 24
            radius: 12
            color: Qt.rgba(face.color.r, face.color.g, face.color.b, 0.2)
            CategoryIcon {
                anchors.centerIn: parent
                iconKey: face.icon
                size: 16
                color: face.color
            }
        }
        Text {
            objectName: "railProfileName"
            visible: profile.labelsShown
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 24 - parent.spacing
            textFormat: Text.PlainText
            text: face.name
            elide: Text.ElideRight
            maximumLineCount: 1
            font.family: VomaFonts.family
            font.pixelSize: 14
            font.weight: Font.Bold
            color: VomaColors.ink
        }
    }
    TapHandler { id: tap; onTapped: profile.tapped() }
}
