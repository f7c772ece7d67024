pragma Singleton
import QtQuick
import Voma

// How pages open and close other pages. On a wide window a page opened from
// outside a panel opens as a side panel over the dimmed window; otherwise it is
// pushed as a full page on the nearest page stack (inside a panel: the panel's
// own), so a page opened from a panel stays in that panel. Pages never choose.
QtObject {
    function hostOf(item) {
        for (let at = item; at; at = at.parent) {
            if (at.isPageHost === true)
                return at
        }
        return null
    }
    function navigatorOf(item) {
        for (let at = item; at; at = at.parent) {
            if (at.isPageStack === true)
                return at
        }
        return null
    }
    function inPanel(item) {
        const stack = navigatorOf(item)
        return stack !== null && stack.inPanel
    }

    // A promise of the page's result.
    function openPanelPage(from, page, properties, blurBackground) {
        const host = hostOf(from)
        if (host && ShellRules.asPanel(host.width, inPanel(from)))
            return host.openPanel(page, properties || {}, blurBackground === true)
        const stack = navigatorOf(from)
        if (!stack)
            return Promise.reject(new Error("no page stack above the caller"))
        return stack.pushPage(page, properties)
    }

    // Closes the caller's page, or its panel when the page is the panel's first.
    // With nothing to close outside a panel the home page stays.
    function closePage(from, result) {
        const stack = navigatorOf(from)
        if (!stack)
            return
        if (stack.popPage(result))
            return
        if (stack.panel && stack.panel.close)
            stack.panel.close(result)
    }

    // Back to the window's home page: every panel and page above it closes.
    function popToHome(from) {
        const host = hostOf(from)
        if (host)
            host.popToHome()
    }
}
