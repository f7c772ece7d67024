import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Voma

// Which of the book's accounts a role covers: all of them, or those ticked.
// "Save" hands {all, ids} back to the role editor; the back control nothing.
Rectangle {
    id: page
    objectName: "accountScopePage"
    property bool canGoBack: true
    property bool allAccounts: false
    property var accountIds: []
    readonly property bool inPanel: StackView.view !== null && StackView.view.inPanel === true
    color: inPanel ? "transparent" : VomaColors.canvas
    readonly property color cardColor: inPanel ? VomaColors.canvas : VomaColors.card

    AccountScopeModel {
        id: scope
        objectName: "accountScopeModel"
        localeName: AppLocalizations.localeName
        Component.onCompleted: start(page.allAccounts, page.accountIds)
    }

    VomaAppBar {
        id: bar
        width: parent.width
        backgroundColor: "transparent"
        automaticallyImplyLeading: page.canGoBack
        title: AppLocalizations.pick("Account scope", "Доступные счета", "账户范围")
        BarTextAction {
            objectName: "accountScopeSave"
            text: AppLocalizations.pick("Save", "Сохранить", "保存")
            onTapped: PageNav.closePage(page, scope.result())
        }
    }
    Flickable {
        anchors.fill: parent
        anchors.topMargin: bar.height + 4
        contentHeight: content.height + 32
        clip: true
        Column {
            id: content
            x: (parent.width - width) / 2
            width: Math.min(parent.width - 32, 640)
            spacing: 8
            CardColumn {
                width: content.width
                cardColor: page.cardColor
                VomaCheckboxListTile {
                    objectName: "allAccountsRow"
                    width: parent.width
                    title: AppLocalizations.pick("All accounts", "Все счета", "全部账户")
                    value: scope.all
                    onChanged: value => scope.toggleAll(value === true)
                }
            }
            Repeater {
                model: scope.groups
                Column {
                    id: group
                    required property var modelData
                    width: content.width
                    spacing: 8
                    SectionTitle {
                        width: parent.width
                        text: group.modelData.title
                    }
                    CardColumn {
                        width: parent.width
                        cardColor: page.cardColor
                        Repeater {
                            model: group.modelData.rows
                            Column {
                                id: account
                                required property var modelData
                                required property int index
                                width: parent ? parent.width : 0
                                Rectangle {
                                    visible: account.index > 0
                                    x: 16
                                    width: parent.width - 16
                                    height: 1
                                    color: VomaColors.hairline
                                }
                                VomaCheckboxListTile {
                                    objectName: "accountRow_" + account.modelData.id
                                    width: parent.width
                                    title: account.modelData.title
                                    value: account.modelData.ticked
                                    secondary: Component {
                                        CategoryIcon {
                                            iconKey: account.modelData.icon
                                            color: VomaColors.fromArgb(account.modelData.color)
                                            size: 24
                                        }
                                    }
                                    onChanged: value => scope.toggleOne(account.modelData.id, value === true)
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
