import QtQuick
import Voma

// The window's page stack and, above it, the layer of side panels; together they
// are what the lock gate covers. The window's home page is the stack's first page.
Item {
    id: host
    readonly property bool isPageHost: true
    property alias initialItem: stack.initialItem
    readonly property alias navigator: stack
    readonly property int panelCount: panels.children.length

    function openPanel(page, properties, blurBackground) {
        return new Promise(resolve => {
            for (let i = 0; i < panels.children.length; ++i)
                panels.children[i].topmost = false
            const panel = panelComponent.createObject(panels, { resolve: resolve, blurBackground: blurBackground,
                                                                backdrop: stack })
            panel.navigator.pushPage(page, properties)
            panel.closing.connect(() => host.panelClosed(panel))
            panel.forceActiveFocus()
        })
    }
    function panelClosed(panel) {
        panel.parent = null
        const count = panels.children.length
        if (count > 0) {
            const top = panels.children[count - 1]
            top.topmost = true
            top.forceActiveFocus()
        } else if (stack.currentItem) {
            stack.currentItem.forceActiveFocus()
        }
    }
    function popToHome() {
        for (let i = panels.children.length - 1; i >= 0; --i)
            panels.children[i].close(undefined)
        stack.popAll()
    }

    PageStack {
        id: stack
        objectName: "navigator"
        anchors.fill: parent
        enabled: host.panelCount === 0
    }
    Item {
        id: panels
        objectName: "panels"
        anchors.fill: parent
    }
    Component {
        id: panelComponent
        DesktopPanel {
            anchors.fill: parent
        }
    }
}
