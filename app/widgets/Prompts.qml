pragma Singleton
import QtQuick

// The small prompts every page may ask: promptName gives a promise of the entered
// name, or undefined when the dialog is dismissed.
QtObject {
    // Made on first use: a singleton that names the module's own types while the
    // module loads would be a cycle.
    property Component namePrompt: null

    // options: { hint, initial, clamp } (clamp: a function from a text to its clamped form)
    function promptName(from, title, options) {
        let host = from
        for (let at = from; at; at = at.parent) {
            if (at.isPageHost === true)
                host = at
        }
        const given = options || {}
        if (!namePrompt)
            namePrompt = Qt.createComponent("NamePromptDialog.qml")
        return new Promise(resolve => {
            const dialog = namePrompt.createObject(host, {
                title: title,
                hint: given.hint || "",
                initial: given.initial || "",
                clamp: given.clamp || null,
                resolve: resolve
            })
            dialog.open()
        })
    }
}
