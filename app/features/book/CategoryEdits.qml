pragma Singleton
import QtQuick

// Opens the category editor. showCategoryEditor adds a category of the type to
// the open book (under parentId when given) or edits the one named; its promise
// gives the saved category's id, or undefined when cancelled, dismissed or
// deleted. showDraftCategoryEditor edits a caller's draft ({name, icon, color,
// type, parentId, …}) and gives the edited copy, storing nothing.
QtObject {
    property Component editor: null

    function showCategoryEditor(from, type, categoryId, parentId) {
        return open(from, { type: type, categoryId: categoryId || "", parentId: parentId || "" })
    }
    function showDraftCategoryEditor(from, draft) {
        return open(from, { draft: draft })
    }
    function open(from, properties) {
        let host = from
        for (let at = from; at; at = at.parent) {
            if (at.isPageHost === true)
                host = at
        }
        if (!editor)
            editor = Qt.createComponent("CategoryEditDialog.qml")
        return new Promise(resolve => {
            properties.resolve = resolve
            const dialog = editor.createObject(host, properties)
            dialog.open()
        })
    }
}
