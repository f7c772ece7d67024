import QtQuick
import QtQuick.Controls
import Voma

// A page not built yet: only its title, and a way back when it was pushed.
Rectangle {
    id: page
    property string title
    property bool canGoBack: false
    signal backRequested

    // Off where the page sits on a card of its own; a panel's card shows through too.
    property bool filled: true
    readonly property bool inPanel: StackView.view !== null && StackView.view.inPanel === true
    color: filled && !inPanel ? VomaColors.canvas : "transparent"

    VomaAppBar {
        width: parent.width
        backgroundColor: "transparent"
        title: page.title
        automaticallyImplyLeading: page.canGoBack
        backAction: () => page.backRequested()
    }
}
