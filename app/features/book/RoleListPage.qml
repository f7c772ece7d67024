import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Voma

// The roles of the open book, each with how many members hold it; a row opens
// the role editor, the plus a new role.
Rectangle {
    id: page
    objectName: "roleListPage"
    property bool canGoBack: true
    readonly property bool inPanel: StackView.view !== null && StackView.view.inPanel === true
    color: inPanel ? "transparent" : VomaColors.canvas
    readonly property color cardColor: inPanel ? VomaColors.canvas : VomaColors.card

    RoleListModel {
        id: roles
        objectName: "roleListModel"
        localeName: AppLocalizations.localeName
    }
    function openRole(id) {
        PageNav.openPanelPage(page, Qt.createComponent("qrc:/Voma/features/book/RoleEditPage.qml"),
                              { canGoBack: true, groupId: id })
    }

    VomaAppBar {
        id: bar
        width: parent.width
        backgroundColor: "transparent"
        automaticallyImplyLeading: page.canGoBack
        title: AppLocalizations.pick("Manage roles", "Управление ролями", "管理角色")
        VomaListIconButton {
            objectName: "newRole"
            icon: 0xEB0B
            tooltip: AppLocalizations.pick("New role", "Новая роль", "新角色")
            onPressed: page.openRole("")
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
            Text {
                width: content.width
                text: AppLocalizations.pick("A person can have several roles. Capabilities union; “needs approval” is strict.",
                                            "У человека может быть несколько ролей. Права складываются; «нужно одобрение» действует строго.",
                                            "一个人可以有多个角色。能力取并集；“需审批”从严。")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: VomaFonts.family
                font.pixelSize: 13
                color: VomaColors.inkMuted
            }
            Repeater {
                model: roles.rows
                Rectangle {
                    id: role
                    required property var modelData
                    objectName: "roleRow_" + modelData.id
                    width: content.width
                    height: Math.max(56, texts.implicitHeight + 24)
                    radius: VomaTheme.radius
                    color: page.cardColor
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 16
                        anchors.rightMargin: 12
                        spacing: 12
                        Column {
                            id: texts
                            Layout.fillWidth: true
                            Layout.alignment: role.modelData.note.length > 0 ? Qt.AlignTop : Qt.AlignVCenter
                            Layout.topMargin: role.modelData.note.length > 0 ? 12 : 0
                            spacing: 2
                            Row {
                                width: parent.width
                                Text {
                                    id: roleName
                                    objectName: "roleTitle"
                                    width: Math.min(implicitWidth, parent.width - count.implicitWidth)
                                    text: role.modelData.title
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    font.family: VomaFonts.family
                                    font.pixelSize: 16
                                    color: VomaColors.ink
                                }
                                Text {
                                    id: count
                                    objectName: "roleCount"
                                    height: roleName.height
                                    verticalAlignment: Text.AlignVCenter
                                    text: role.modelData.count
                                    textFormat: Text.PlainText
                                    font.family: VomaFonts.family
                                    font.pixelSize: 13
                                    color: VomaColors.inkMuted
                                }
                            }
                            Text {
                                visible: text.length > 0
                                width: parent.width
                                text: role.modelData.note
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font.family: VomaFonts.family
                                font.pixelSize: 13
                                color: VomaColors.inkMuted
                            }
                        }
                        VomaListChevron {
                            Layout.alignment: role.modelData.note.length > 0 ? Qt.AlignTop : Qt.AlignVCenter
                            Layout.topMargin: role.modelData.note.length > 0 ? 12 : 0
                        }
                    }
                    TapHandler { onTapped: page.openRole(role.modelData.id) }
                }
            }
        }
    }
}
