import QtQuick
import Voma

// One full-window layer over the pages: at most one overlay, chosen by the state.
// While the unlock or recovery page is up, the pages beneath are out of reach:
// hidden, so they take no input, no focus and are left out of accessibility.
Item {
    id: gate
    default property alias content: pages.data
    readonly property string overlay: VomaScope.overlay
    readonly property bool pagesTakeInput: ShellRules.inputOpen(overlay)

    WindowLifeWatch {
        window: gate.Window.window
    }

    Item {
        id: pages
        objectName: "gatedPages"
        anchors.fill: parent
        visible: gate.pagesTakeInput
        enabled: gate.pagesTakeInput
        Accessible.ignored: !gate.pagesTakeInput
    }

    Loader {
        id: cover
        anchors.fill: parent
        focus: true
        sourceComponent: {
            switch (gate.overlay) {
            case "recovery": return recoveryPage
            case "unlock": return unlockPage
            case "opening": return openingVeil
            case "completion": return completionVeil
            case "resume": return resumeVeil
            case "transferError": return errorVeil
            default: return null
            }
        }
    }

    Component { id: recoveryPage; AppRecoveryPage {} }
    Component { id: unlockPage; AppUnlockPage {} }
    Component { id: openingVeil; OpeningVeil { backdrop: pages } }
    Component { id: completionVeil; UploadCompletionVeil {} }
    Component { id: resumeVeil; TransferRecoveryVeil {} }
    Component { id: errorVeil; TransferRecoveryVeil { errorMode: true } }
}
