import QtQuick
import Voma

// A progress text whose digits roll when they change. Each digit keeps its place
// value (counted from the end of the text), so a percentage going from 9 to 10
// rolls its units digit and simply gains a tens digit.
Item {
    id: root
    property string text: ""
    property font font: Qt.font({ family: VomaFonts.family, pixelSize: 14 })
    property color color: VomaColors.ink

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight
    Accessible.role: Accessible.StaticText
    Accessible.name: root.text

    // Characters from the end of the text: index 0 is the last one.
    ListModel { id: characters }

    function sync() {
        const count = root.text.length
        while (characters.count > count) characters.remove(characters.count - 1)
        for (let i = 0; i < count; ++i) {
            const ch = root.text.charAt(count - 1 - i)
            if (i < characters.count) {
                if (characters.get(i).ch !== ch) characters.setProperty(i, "ch", ch)
            } else {
                characters.append({ "ch": ch })
            }
        }
    }
    onTextChanged: sync()
    Component.onCompleted: sync()

    Row {
        id: row
        layoutDirection: Qt.RightToLeft
        Repeater {
            model: characters
            delegate: Loader {
                required property string ch
                readonly property bool isDigit: ch >= "0" && ch <= "9"
                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                sourceComponent: isDigit ? digitCell : plainCell
                Component {
                    id: digitCell
                    RollingDigit {
                        digit: Number(ch)
                        font: root.font
                        color: root.color
                    }
                }
                Component {
                    id: plainCell
                    Item {
                        // A blank has an advance but no ink, so the cell takes the advance.
                        implicitWidth: advance.advanceWidth
                        implicitHeight: glyph.implicitHeight
                        TextMetrics {
                            id: advance
                            font: root.font
                            text: ch
                        }
                        Text {
                            id: glyph
                            text: ch
                            textFormat: Text.PlainText
                            font: root.font
                            color: root.color
                        }
                    }
                }
            }
        }
    }
}
