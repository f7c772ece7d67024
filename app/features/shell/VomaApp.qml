import QtQuick

// The application frame. For now it only greets; the shell fills it in.
Rectangle {
    id: root
    color: "#f6f7f9"

    Text {
        anchors.centerIn: parent
        text: "Voma"
        font.pixelSize: 32
        color: "#1f2329"
    }
}
