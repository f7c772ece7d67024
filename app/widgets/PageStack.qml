import QtQuick
import QtQuick.Controls

// A page stack whose pages report a result: pushPage gives a promise that is
// settled with the value the page is closed with (undefined when it is simply
// taken away). Pages close through PageNav.closePage, never by popping directly.
StackView {
    id: stack
    readonly property bool isPageStack: true
    // The panel this stack belongs to, or null for the window's own stack.
    property Item panel: null
    readonly property bool inPanel: panel !== null
    property var routes: []

    function pushPage(page, properties) {
        return new Promise(resolve => {
            const item = stack.push(page, properties || {})
            stack.routes.push({ item: item, resolve: resolve })
        })
    }
    // Closes the top page with a result; false when only the first page is left.
    function popPage(result) {
        if (stack.depth <= 1)
            return false
        const top = stack.currentItem
        stack.pop()
        settle(top, result)
        return true
    }
    function popAll() {
        const gone = stack.routes
        stack.routes = []
        if (stack.depth > 1)
            stack.pop(null)
        for (let i = gone.length - 1; i >= 0; --i)
            gone[i].resolve(undefined)
    }
    function settle(item, result) {
        const at = stack.routes.findIndex(route => route.item === item)
        if (at < 0)
            return
        const route = stack.routes[at]
        stack.routes.splice(at, 1)
        route.resolve(result)
    }
}
