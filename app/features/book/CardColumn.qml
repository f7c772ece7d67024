import QtQuick
import Voma

// A card of rows: the rows are stacked inside a rounded card, a hairline between
// neighbours comes from the rows themselves.
Rectangle {
    id: card
    property color cardColor: VomaColors.card
    default property alias rows: column.data
    height: column.implicitHeight
    radius: VomaTheme.radius
    color: cardColor
    clip: true
    Column {
        id: column
        width: parent.width
    }
}
