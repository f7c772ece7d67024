import QtQuick
import Voma

// A row with a title (and an optional subtitle and leading control) and a
// checkbox at its end; `tristate` lets the box go mixed (`value` null). A tap
// anywhere on the row asks for the next value through `changed`; the owner sets
// `value`. The checkbox's end padding sticks out past the row's trailing edge, so
// its box lines up with the row's other trailing controls.
VomaRowControl {
    id: tile
    property var value: false
    property string title
    property string subtitle
    property Component secondary: null
    property real contentPadding: 16
    property bool tristate: false
    property color activeColor: VomaColors.gold
    signal changed(var value)

    endOnly: true
    inset: 15
    Accessible.role: Accessible.CheckBox
    Accessible.name: title
    Accessible.checkable: true
    Accessible.checked: value === true

    ListTileBody {
        title: tile.title
        subtitle: tile.subtitle
        secondary: tile.secondary
        contentPadding: tile.contentPadding
        enabled: tile.enabled
        onTapped: box.tap()
        VomaCheckbox {
            id: box
            objectName: "listTileCheckbox"
            value: tile.value
            tristate: tile.tristate
            activeColor: tile.activeColor
            onChanged: value => tile.changed(value)
        }
    }
}
