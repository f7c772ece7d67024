import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Voma

// Chooses the merchant or customer of a new account: the book's merchants, the
// chosen one marked; a tap closes the page with that merchant's id. A member who
// manages the book may add one here, which closes the page with the new one.
// For the create-book wizard (`draftMerchants`) it lists the wizard's merchants
// instead and adds to that list: a name already there is that merchant.
Rectangle {
    id: page
    objectName: "merchantPickPage"
    property bool canGoBack: true
    property string selectedId: ""
    property DraftMerchants draftMerchants: null
    readonly property bool drafting: draftMerchants !== null
    readonly property string query: searching ? search.text : ""
    // The count keeps the rows following a merchant added to the shared list.
    readonly property var rows: drafting && draftMerchants.count >= 0 ? draftMerchants.rowsMatching(query) : merchants.rows
    readonly property bool canAdd: drafting || merchants.canAdd
    property bool searching: false
    readonly property bool inPanel: StackView.view !== null && StackView.view.inPanel === true
    color: inPanel ? "transparent" : VomaColors.canvas
    readonly property color cardColor: inPanel ? VomaColors.canvas : VomaColors.card
    readonly property string noPermission: AppLocalizations.pick("No permission", "Нет доступа", "没有权限")

    MerchantsModel {
        id: merchants
        objectName: "merchantPickModel"
        localeName: AppLocalizations.localeName
        query: page.query
        onRefused: notice => VomaNotice.show(notice, "failure")
    }
    function setSearching(on) {
        search.text = ""
        searching = on
        if (on) search.forceActiveFocus()
    }
    function add() {
        if (!page.canAdd) {
            VomaNotice.show(noPermission, "failure")
            return
        }
        const title = AppLocalizations.pick("Add a merchant or customer", "Добавить контрагента или клиента", "添加商客")
        Prompts.promptName(page, title, {
            hint: AppLocalizations.pick("Merchant or customer name", "Название контрагента или клиента", "商客名称")
        }).then(name => {
            const typed = (name || "").trim()
            if (typed.length === 0 || !page.visible) return
            if (page.drafting)
                PageNav.closePage(page, page.draftMerchants.add(typed))
            else if (merchants.add(typed, "shop") && merchants.rows.length > 0)
                PageNav.closePage(page, merchants.rows[0].id)
        })
    }

    VomaAppBar {
        id: bar
        width: parent.width
        backgroundColor: "transparent"
        automaticallyImplyLeading: page.canGoBack
        title: AppLocalizations.pick("Choose a merchant or customer", "Выбрать контрагента или клиента", "选择商客")
        titleItem: search
        BarIconButton {
            objectName: "merchantPickSearch"
            visible: page.drafting ? page.draftMerchants.count > 0 : merchants.hasAny
            glyph: page.searching ? 0xEB55 : 0xEB1C
            tip: page.searching ? AppLocalizations.pick("Cancel", "Отмена", "取消")
                                : AppLocalizations.pick("Search merchants", "Поиск контрагентов", "搜索商客")
            onTapped: page.setSearching(!page.searching)
        }
        BarIconButton {
            objectName: "merchantPickAdd"
            glyph: 0xEB0B
            opacity: page.canAdd ? 1 : 0.4
            tip: page.canAdd ? AppLocalizations.pick("Add a merchant or customer", "Добавить контрагента или клиента", "添加商客")
                                  : page.noPermission
            onTapped: page.add()
        }
    }
    TextField {
        id: search
        visible: page.searching
        placeholderText: AppLocalizations.pick("Search merchants", "Поиск контрагентов", "搜索商客")
        font.family: VomaFonts.family
        font.pixelSize: 15
        color: VomaColors.ink
        placeholderTextColor: VomaColors.inkMuted
        background: Item {}
        inputMethodHints: Qt.ImhNoPredictiveText
    }
    ListView {
        id: list
        anchors.fill: parent
        anchors.topMargin: bar.height + 4
        clip: true
        spacing: 8
        model: page.rows
        footer: Item { height: 24 }
        delegate: Rectangle {
            id: card
            required property var modelData
            readonly property bool chosen: modelData.id === page.selectedId
            objectName: "merchantPick_" + modelData.id
            x: (list.width - width) / 2
            width: Math.min(list.width - 32, 640)
            height: 56
            radius: VomaTheme.radius
            color: chosen ? VomaColors.accentFill : page.cardColor
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                spacing: 12
                CategoryIcon {
                    iconKey: card.modelData.icon
                    color: "#C8924A"
                    size: 24
                }
                Text {
                    Layout.fillWidth: true
                    text: card.modelData.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.family: VomaFonts.family
                    font.pixelSize: 15
                    font.weight: card.chosen ? 600 : Font.Normal
                    color: card.chosen ? "#9A6528" : VomaColors.ink
                }
                Text {
                    visible: card.chosen
                    text: String.fromCodePoint(0xEA5E)
                    textFormat: Text.PlainText
                    font.family: VomaFonts.outlineIcons
                    font.pixelSize: 20
                    color: "#9A6528"
                }
            }
            TapHandler { onTapped: PageNav.closePage(page, card.modelData.id) }
        }
    }
    Text {
        objectName: "merchantPickEmpty"
        visible: page.rows.length === 0
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: merchants.emptyText
        textFormat: Text.PlainText
        font.family: VomaFonts.family
        font.pixelSize: 15
        color: VomaColors.inkMuted
    }

}
