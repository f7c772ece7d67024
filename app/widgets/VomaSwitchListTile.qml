import QtQuick
import Voma

// A row with a title (and an optional subtitle and leading icon) and a switch at
// its end. A tap anywhere on the row asks for the other value through `changed`;
// the owner sets `value`. The switch's end padding sticks out past the row's
// trailing edge, so its track lines up with the row's other trailing controls.
VomaRowControl {
    id: tile
    property bool value: false
    property string title
    property string subtitle
    property Component secondary: null
    property real contentPadding: 16
    property color activeColor: VomaColors.gold
    signal changed(bool value)

    endOnly: true
    inset: 4
    Accessible.role: Accessible.CheckBox
    Accessible.name: title
    Accessible.checkable: true
    Accessible.checked: value

    ListTileBody {
        title: tile.title
        subtitle: tile.subtitle
        secondary: tile.secondary
        contentPadding: tile.contentPadding
        enabled: tile.enabled
        onTapped: knob.toggle()
        VomaSwitch {
            id: knob
            objectName: "listTileSwitch"
            value: tile.value
            activeColor: tile.activeColor
            onChanged: value => tile.changed(value)
        }
    }
}
