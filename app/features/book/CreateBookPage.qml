import QtQuick
import QtQuick.Controls
import Voma

// The create-book wizard: five steps in a pager that only the wizard's own
// buttons move. Everything is a draft in the view model until the last step's
// "New ledger" hands it over in one call.
Rectangle {
    id: page
    objectName: "createBookPage"
    property bool firstRun: false
    property bool canGoBack: true
    readonly property bool inPanel: StackView.view !== null && StackView.view.inPanel === true
    color: inPanel ? "transparent" : VomaColors.canvas

    CreateBookWizard {
        id: draft
        objectName: "createBookWizard"
        firstRun: page.firstRun
        language: AppLocalizations.localeName
        onCreated: if (!page.firstRun) PageNav.closePage(page)
        onFailed: message => VomaNotice.show(message, "error", 4000)
    }
    readonly property alias wizard: draft

    function back() {
        if (draft.back() && !page.firstRun) PageNav.closePage(page)
    }
    function openCurrencyPicker() {
        const picker = Qt.createComponent("qrc:/Voma/features/book/CurrencyPickPage.qml")
        PageNav.openPanelPage(page, picker, {
            selected: draft.baseCurrency, baseCurrency: draft.baseCurrency, canPick: true,
            canEditRates: false, bookRates: false, showCrypto: false, cryptoPickable: true
        }).then(code => { if (code) draft.pickCurrency(code) })
    }
    Keys.onBackPressed: event => {
        event.accepted = true
        if (draft.step > 0) page.back()
        else if (!page.firstRun && !draft.creating) PageNav.closePage(page)
    }

    VomaAppBar {
        id: bar
        width: parent.width
        backgroundColor: "transparent"
        title: draft.title
        automaticallyImplyLeading: !(page.firstRun && draft.step === 0)
        backAction: page.back
        // Past the first step the leading control goes one step back, wherever the page sits.
        leading: draft.step > 0 ? stepBack : null
    }
    Component {
        id: stepBack
        Item {
            objectName: "wizardBack"
            implicitWidth: 48
            implicitHeight: 48
            Text {
                anchors.centerIn: parent
                textFormat: Text.PlainText
                text: String.fromCodePoint(0xEA60)
                font.family: VomaFonts.outlineIcons
                font.pixelSize: 24
                color: VomaColors.ink
            }
            Accessible.role: Accessible.Button
            Accessible.name: AppLocalizations.pick("Back", "Назад", "返回")
            MouseArea { anchors.fill: parent; onClicked: page.back() }
        }
    }

    ListView {
        id: pager
        objectName: "wizardPager"
        anchors.fill: parent
        anchors.topMargin: bar.height
        orientation: ListView.Horizontal
        interactive: false
        clip: true
        model: 5
        currentIndex: draft.step
        highlightRangeMode: ListView.StrictlyEnforceRange
        highlightMoveDuration: VomaTheme.reducedMotion ? 0 : 320
        delegate: WizardStep {
            width: pager.width
            height: pager.height
            // Only the steps in sight are drawn: the software renderer lets a text
            // field's own clip override the pager's, so a name typed on the next
            // step showed beside the panel.
            visible: x + width > pager.contentX && x < pager.contentX + pager.width
            wizard: draft
            host: page
        }
    }
}
