import QtQuick
import QtQuick.Controls
import Voma

// A new member from a device card: alias, note and at least one role. Confirm
// enrols the device on the book's server and adds the member; the page closes
// with true, or stays with the reason and everything typed.
Rectangle {
    id: page
    objectName: "inviteMemberConfirmPage"
    property bool canGoBack: true
    property string cardText: ""
    readonly property bool inPanel: StackView.view !== null && StackView.view.inPanel === true
    color: inPanel ? "transparent" : VomaColors.canvas

    InviteMemberConfirm {
        id: invite
        objectName: "inviteMemberConfirm"
        localeName: AppLocalizations.localeName
        cardText: page.cardText
        onDone: PageNav.closePage(page, true)
        onRefused: text => message.show(text)
    }
    function confirm() {
        invite.confirm(aliasField.text, noteField.text)
    }

    VomaAppBar {
        id: bar
        width: parent.width
        backgroundColor: "transparent"
        automaticallyImplyLeading: page.canGoBack
        title: AppLocalizations.pick("Role and permissions", "Роль и права", "角色与权限")
        QuietButton {
            objectName: "inviteConfirm"
            enabled: !invite.busy
            text: AppLocalizations.pick("Confirm", "Подтвердить", "确认")
            onClicked: page.confirm()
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
            spacing: 12
            Text {
                objectName: "inviteShortCode"
                text: invite.shortCode
                textFormat: Text.PlainText
                font.family: VomaFonts.family
                font.pixelSize: 20
                font.weight: Font.DemiBold
                color: VomaColors.ink
            }
            VomaTextField {
                id: aliasField
                objectName: "inviteAliasField"
                width: parent.width
                enabled: !invite.busy
                label: AppLocalizations.pick("Member alias", "Псевдоним участника", "成员备注名")
                hint: AppLocalizations.pick("Only you can see this", "Видите только вы", "仅自己可见")
            }
            VomaTextField {
                id: noteField
                objectName: "inviteNoteField"
                width: parent.width
                enabled: !invite.busy
                label: AppLocalizations.pick("Note about the member", "Заметка об участнике", "成员备注")
                hint: AppLocalizations.pick("Add a note", "Добавьте заметку", "添加备注")
            }
            Muted {
                text: AppLocalizations.pick("The alias and note stay as you wrote them if they change their name.",
                                            "Псевдоним и заметка останутся как есть, даже если участник сменит имя.",
                                            "对方改名后，备注名和备注保持不变。")
            }
            RoleCard {
                objectName: "inviteRoles"
                roles: invite.roles
                editable: !invite.busy
                onToggled: roleId => invite.toggle(roleId)
                // Roles deleted on the role list drop out of the picked ones on return.
                manageOffered: true
                onManageRequested: PageNav.openPanelPage(page, Qt.createComponent("qrc:/Voma/features/book/RoleListPage.qml"),
                                                         { canGoBack: true }).then(() => {
                    if (page) invite.dropMissingRoles()
                })
            }
        }
    }
    ShortMessage {
        id: message
        objectName: "inviteMessage"
    }
    component Muted: Text {
        width: parent ? parent.width : 0
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        font.family: VomaFonts.family
        font.pixelSize: 13
        color: VomaColors.inkMuted
    }
}
