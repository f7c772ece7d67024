import QtQuick
import Voma

// Makes a dialog's content take the dialog's full width: its natural width is the
// largest finite number, so the dialog stretches it to whatever width it allows.
Item {
    default property alias content: holder.data
    implicitWidth: PromptRules.pinnedWidth()
    implicitHeight: holder.childrenRect.height
    Item {
        id: holder
        width: parent.width
    }
}
