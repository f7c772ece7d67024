import QtQuick
import QtQuick.Controls
import Voma

// Where the AI session shows: an 840 x 640 dialog with rounded corners on a wide
// window, the whole window on a narrow one. `done` when the session has closed.
Popup {
    id: frame
    objectName: "aiSessionFrame"
    property bool wide: true
    signal done

    parent: Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    padding: 0
    width: wide ? Math.min(840, (parent ? parent.width : 840) - 48) : (parent ? parent.width : 0)
    height: wide ? Math.min(640, (parent ? parent.height : 640) - 48) : (parent ? parent.height : 0)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    background: null
    onClosed: destroy()
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: VomaTheme.reducedMotion ? 0 : 160 }
    }
    // Escape asks the page first: open drafts are not dropped without a word.
    contentItem: Rectangle {
        Keys.onEscapePressed: event => {
            event.accepted = true
            if (stack.depth > 1) stack.popPage(undefined)
            else session.requestClose()
        }
        radius: frame.wide ? 20 : 0
        color: VomaColors.canvas
        clip: true
        // "Set up" opens the settings inside the session's own stack.
        PageStack {
            id: stack
            anchors.fill: parent
            initialItem: AiSessionPage {
                id: session
                onFinished: frame.done()
            }
        }
    }
}
