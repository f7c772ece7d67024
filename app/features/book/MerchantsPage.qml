import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Voma

// The merchants and customers of the book: searched by name (Chinese names also by
// their pinyin), added and edited in a dialog, deleted from the dialog at once or
// by a swipe that asks first. The one added last stands first.
Rectangle {
    id: page
    objectName: "merchantsPage"
    property bool canGoBack: true
    // The book the page is for; empty takes the open one.
    property string bookId: ""
    property bool searching: false
    readonly property bool inPanel: StackView.view !== null && StackView.view.inPanel === true
    color: inPanel ? "transparent" : VomaColors.canvas
    readonly property color cardColor: inPanel ? VomaColors.canvas : VomaColors.card

    MerchantsModel {
        id: merchants
        objectName: "merchantsModel"
        localeName: AppLocalizations.localeName
        bookId: page.bookId
        onRefused: notice => VomaNotice.show(notice, "failure")
    }
    function dialogHost() {
        let host = page
        for (let at = page; at; at = at.parent) {
            if (at.isPageHost === true)
                host = at
        }
        return host
    }
    function setSearching(on) {
        search.text = ""
        searching = on
        if (on) search.forceActiveFocus()
    }
    function openDialog(row) {
        const dialog = merchantDialog.createObject(dialogHost(), row ? {
            model: merchants,
            merchantId: row.id,
            initialName: row.name,
            initialIcon: row.icon || "shop"
        } : { model: merchants })
        dialog.added.connect(() => {
            page.setSearching(false)
            list.positionViewAtBeginning()
        })
        dialog.open()
    }
    function askDelete(row, swipeRow) {
        if (!merchants.deletable(row.id)) {
            swipeRow.restore()
            return
        }
        // Anything but the confirmation, dismissing included, keeps the merchant.
        const question = confirm.createObject(dialogHost())
        let confirmed = false
        question.accepted.connect(() => confirmed = true)
        question.closed.connect(() => {
            // A deleted row's delegate is gone with it; a kept one slides back.
            if ((!confirmed || !merchants.remove(row.id)) && swipeRow) swipeRow.restore()
            question.destroy()
        })
        question.open()
    }

    VomaAppBar {
        id: bar
        width: parent.width
        backgroundColor: "transparent"
        automaticallyImplyLeading: page.canGoBack
        title: AppLocalizations.pick("Merchants & customers", "Контрагенты и клиенты", "商家与客户")
        titleItem: search
        BarButton {
            objectName: "merchantsSearchButton"
            visible: merchants.hasAny
            glyph: page.searching ? 0xEB55 : 0xEB1C
            tip: page.searching ? AppLocalizations.pick("Cancel", "Отмена", "取消")
                                : AppLocalizations.pick("Search merchants", "Поиск контрагентов", "搜索商客")
            onTapped: page.setSearching(!page.searching)
        }
        BarButton {
            objectName: "addMerchant"
            glyph: 0xEB0B
            tip: AppLocalizations.pick("Add a merchant or customer", "Добавить контрагента или клиента", "添加商客")
            onTapped: page.openDialog(null)
        }
    }
    TextField {
        id: search
        objectName: "merchantsSearch"
        visible: page.searching
        placeholderText: AppLocalizations.pick("Search merchants", "Поиск контрагентов", "搜索商客")
        font.family: VomaFonts.family
        font.pixelSize: 15
        color: VomaColors.ink
        placeholderTextColor: VomaColors.inkMuted
        background: Item {}
        inputMethodHints: Qt.ImhNoPredictiveText
        onTextChanged: merchants.query = text
    }

    ListView {
        id: list
        objectName: "merchantsList"
        anchors.fill: parent
        anchors.topMargin: bar.height + 4
        clip: true
        spacing: 8
        model: merchants.rows
        header: Item { height: 4 }
        footer: Item { height: 24 }
        delegate: SwipeRow {
            id: row
            required property var modelData
            objectName: "merchantRow_" + modelData.id
            x: (list.width - width) / 2
            width: Math.min(list.width - 32, 640)
            height: 56
            radius: VomaTheme.radius
            faceColor: page.cardColor
            onTapped: page.openDialog(modelData)
            onSwiped: page.askDelete(modelData, row)
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                spacing: 12
                CategoryIcon {
                    iconKey: row.modelData.icon
                    color: "#C8924A"
                    size: 24
                }
                Text {
                    objectName: "merchantName"
                    Layout.fillWidth: true
                    text: row.modelData.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.family: VomaFonts.family
                    font.pixelSize: 15
                    color: VomaColors.ink
                }
            }
        }
    }
    Text {
        objectName: "merchantsEmpty"
        visible: merchants.rows.length === 0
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

    component BarButton: Text {
        id: button
        property int glyph
        property string tip
        signal tapped
        width: 40
        height: 40
        text: String.fromCodePoint(glyph)
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.family: VomaFonts.outlineIcons
        font.pixelSize: 22
        color: VomaColors.ink
        VomaToolTip {
            visible: hover.hovered && button.tip.length > 0
            text: button.tip
        }
        HoverHandler { id: hover }
        TapHandler { onTapped: button.tapped() }
    }
    Component {
        id: merchantDialog
        MerchantDialog {}
    }
    Component {
        id: confirm
        VomaConfirmDialog {
            objectName: "merchantDeleteQuestion"
            title: AppLocalizations.pick("Delete merchant or customer", "Удалить контрагента или клиента", "删除商客")
            text: AppLocalizations.pick("Confirm deletion?", "Подтвердить удаление?", "确认删除？")
            confirmText: AppLocalizations.pick("Confirm deletion", "Подтвердить удаление", "确认删除")
            destructive: true
        }
    }
}
