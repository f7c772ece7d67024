import QtQuick
import QtQuick.Controls
import Voma

// The first step of a new account: the eight account types with a hint each.
// A type opens the form; once the form has added the account this page closes too.
// With draft options (the create-book wizard's) it closes with the form's draft.
Rectangle {
    id: page
    objectName: "accountTypePage"
    property bool canGoBack: true
    property var draftOptions: null
    readonly property bool inPanel: StackView.view !== null && StackView.view.inPanel === true
    color: inPanel ? "transparent" : VomaColors.canvas
    readonly property color cardColor: inPanel ? VomaColors.canvas : VomaColors.card

    NewAccountForm {
        id: form
        localeName: AppLocalizations.localeName
    }
    function choose(type) {
        PageNav.navigatorOf(page).pushPage(editPage, { canGoBack: true, type: type, draftOptions: page.draftOptions })
            .then(added => { if (added && page.visible) PageNav.closePage(page, added) })
    }

    VomaAppBar {
        id: bar
        width: parent.width
        backgroundColor: "transparent"
        automaticallyImplyLeading: page.canGoBack
        title: AppLocalizations.pick("New account", "Новый счёт", "新建账户")
    }
    Flickable {
        anchors.fill: parent
        anchors.topMargin: bar.height + 4
        contentHeight: list.height + 32
        clip: true
        Rectangle {
            x: (parent.width - width) / 2
            width: Math.min(parent.width - 32, 640)
            height: list.height
            radius: VomaTheme.radius
            color: page.cardColor
            Column {
                id: list
                width: parent.width
                Repeater {
                    model: form.typeRows
                    Item {
                        id: row
                        required property var modelData
                        required property int index
                        objectName: "account-type-" + modelData.type
                        width: list.width
                        height: Math.max(64, texts.implicitHeight + 24)
                        CategoryIcon {
                            id: icon
                            x: 16
                            anchors.verticalCenter: parent.verticalCenter
                            iconKey: row.modelData.icon
                            color: VomaColors.fromArgb(row.modelData.color)
                            size: 26
                        }
                        Column {
                            id: texts
                            anchors.left: icon.right
                            anchors.leftMargin: 14
                            anchors.right: chevron.left
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 2
                            Text {
                                width: parent.width
                                text: row.modelData.title
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.family: VomaFonts.family
                                font.pixelSize: 16
                                color: VomaColors.ink
                            }
                            Text {
                                width: parent.width
                                text: row.modelData.hint
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font.family: VomaFonts.family
                                font.pixelSize: 13
                                color: VomaColors.inkMuted
                            }
                        }
                        VomaListChevron {
                            id: chevron
                            anchors.right: parent.right
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Rectangle {
                            visible: row.index < 7
                            anchors.bottom: parent.bottom
                            x: 16
                            width: parent.width - 32
                            height: 0.5
                            color: VomaColors.hairline
                        }
                        TapHandler { onTapped: page.choose(row.modelData.type) }
                    }
                }
            }
        }
    }
    Component {
        id: editPage
        AccountEditPage {}
    }
}
