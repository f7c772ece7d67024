import QtQuick
import Voma

// The book's roles as a card of ticked rows, separated by lines; a tap asks to toggle.
Rectangle {
    id: card
    // Rows {id, title, picked}.
    property var roles: []
    property bool editable: true
    signal toggled(string roleId)
    width: parent ? parent.width : 0
    height: rows.height
    radius: VomaTheme.radius
    color: VomaColors.card
    Column {
        id: rows
        width: parent.width
        Repeater {
            model: card.roles
            delegate: Column {
                id: row
                required property var modelData
                required property int index
                width: rows.width
                Rectangle {
                    visible: row.index > 0
                    width: parent.width
                    height: 1
                    color: VomaColors.hairline
                }
                VomaCheckboxListTile {
                    objectName: "roleRow_" + row.modelData.id
                    width: parent.width
                    enabled: card.editable
                    title: row.modelData.title
                    value: row.modelData.picked
                    onChanged: card.toggled(row.modelData.id)
                }
            }
        }
    }
}
