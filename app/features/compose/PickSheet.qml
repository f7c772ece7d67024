import QtQuick
import QtQuick.Controls
import Voma

// The entry sheet's account and category picker for any other page, as a bottom
// sheet: showAccountPick and showCategoryPick give a promise of the chosen id, or
// undefined when the sheet closes without a choice. What the add button makes is
// listed as soon as its page closes.
Popup {
    id: sheet
    objectName: "pickSheet"
    property PickPanelModel model: null
    property var build: null
    property var answer: null
    property string chosen: ""

    // offeredIds: the accounts the caller lets the user choose from.
    function showAccountPick(offeredIds, currentId) {
        const known = ReadyPickers.bookAccountIds(offeredIds)
        return show(() => ReadyPickers.accountPanel(sheet, AppLocalizations.localeName, offeredIds, known, currentId || ""),
                    () => {
                        const adding = newAccountSheet.createObject(sheet.parent)
                        adding.closed.connect(sheet.refresh)
                        adding.open()
                    })
    }
    // kinds: the flows listed, "expense" and/or "income", each with its recent row and sections.
    function showCategoryPick(currentId, kinds) {
        const flows = kinds || ["expense"]
        return show(() => ReadyPickers.categoryPanel(sheet, AppLocalizations.localeName, flows, currentId || ""),
                    () => CategoryEdits.showCategoryEditor(sheet.parent, flows[0] === "income" ? 1 : 0).then(sheet.refresh))
    }

    property var addAction: null
    function show(builder, adder) {
        if (answer) answer(undefined)
        build = builder
        addAction = adder
        chosen = ""
        model = build()
        open()
        return new Promise(resolve => answer = resolve)
    }
    function refresh() {
        if (sheet.build && sheet.opened) sheet.model = sheet.build()
    }

    parent: Overlay.overlay
    modal: true
    padding: 0
    width: parent ? Math.min(parent.width, 720) : 400
    height: parent ? Math.round(parent.height * 0.58) : 400
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    background: null
    // The page above the sheet dims, as it does under the program's other sheets.
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.35) }
    enter: Transition { NumberAnimation { property: "y"; from: sheet.parent ? sheet.parent.height : 0; duration: VomaTheme.reducedMotion ? 0 : 250; easing.type: Easing.OutCubic } }
    onClosed: {
        const resolve = answer
        answer = null
        build = null
        if (resolve) resolve(chosen.length > 0 ? chosen : undefined)
    }
    contentItem: Loader {
        active: sheet.model !== null && sheet.visible
        sourceComponent: PickPanel {
            model: sheet.model
            focusSearch: sheet.parent !== null && VomaTheme.isWideLayout(sheet.parent.width)
            onPicked: id => {
                sheet.chosen = id
                sheet.close()
            }
            onClosed: sheet.close()
            onAddRequested: if (sheet.addAction) sheet.addAction()
        }
    }

    Component {
        id: newAccountSheet
        NewAccountSheet {}
    }
}
