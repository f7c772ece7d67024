import QtQuick
import QtQuick.Controls
import Voma

// Chooses which attachments of the viewer's list to share, pictures and other
// files alike: the one in view at first. "Select all" is ticked when every file
// is chosen, empty when none is and mixed otherwise; a tap on it clears a full
// choice and otherwise chooses everything.
VomaConfirmDialog {
    id: picker
    objectName: "shareDialog"
    property var names: []
    property int current: 0
    property var selected: [current]
    readonly property bool allSelected: names.length > 0 && selected.length === names.length
    // The chosen indices in ascending order.
    signal chosen(var indices)

    width: Math.min(468, (parent ? parent.width : 468) - 48)
    title: AppLocalizations.pick("Select files to share", "Выберите файлы для отправки", "选择要分享的文件")
    confirmText: AppLocalizations.pick("Share", "Поделиться", "分享")
    confirmButton.objectName: "share-confirm"
    confirmButton.enabled: selected.length > 0
    confirmButton.opacity: selected.length > 0 ? 1 : 0.38

    function toggle(index, on) {
        const next = selected.filter(i => i !== index)
        if (on) next.push(index)
        selected = next
    }

    contentItem: Flickable {
        implicitWidth: picker.width - picker.leftPadding - picker.rightPadding
        implicitHeight: Math.max(128, Math.min(360, (picker.names.length + 1) * 64))
        contentHeight: rows.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        Column {
            id: rows
            width: parent.width
            VomaCheckboxListTile {
                objectName: "share-select-all"
                width: rows.width
                title: AppLocalizations.pick("Select all", "Выбрать все", "全选")
                tristate: true
                value: picker.selected.length === 0 ? false : picker.allSelected ? true : null
                onChanged: picker.selected = picker.allSelected ? [] : picker.names.map((name, i) => i)
            }
            Repeater {
                model: picker.names
                VomaCheckboxListTile {
                    required property string modelData
                    required property int index
                    objectName: "share-file-" + index
                    width: rows.width
                    title: modelData
                    value: picker.selected.indexOf(index) >= 0
                    onChanged: value => picker.toggle(index, value === true)
                }
            }
        }
    }
    onAccepted: chosen(selected.slice().sort((a, b) => a - b))
    onClosed: destroy()
}
