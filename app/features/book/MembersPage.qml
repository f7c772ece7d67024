import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Voma

// Who shares the open book, by role: the owners, one section per role (a member
// with two roles stands in both) and the members no role names. Managing, a card
// opens the member's page and "Manage roles" the role list. Picking the people
// of an approval step, a card ticks its member (both copies together) and "Save"
// hands the chosen ids back; leaving by the back control hands back nothing.
Rectangle {
    id: page
    objectName: "membersPage"
    property bool canGoBack: true
    property string bookId: ""
    property bool picking: false
    property var pickedIds: []
    readonly property bool inPanel: StackView.view !== null && StackView.view.inPanel === true
    color: inPanel ? "transparent" : VomaColors.canvas
    readonly property color cardColor: inPanel ? VomaColors.canvas : VomaColors.card
    readonly property bool managing: !picking && members.manages
    // A cloud book's invite row scans the new member's device card.
    property bool canInvite: true
    signal inviteRequested
    onInviteRequested: PageNav.openPanelPage(page, Qt.createComponent("qrc:/Voma/features/invite/InviteMemberScanPage.qml"),
                                             { canGoBack: true })

    MembersPageModel {
        id: members
        objectName: "membersModel"
        localeName: AppLocalizations.localeName
        Component.onCompleted: if (page.picking) picked = page.pickedIds
    }
    function openMember(row) {
        if (page.picking) {
            members.toggle(row.id)
            return
        }
        if (!row.opens)
            return
        // The owner's own card is this person's profile.
        if (row.owner)
            PageNav.openPanelPage(page, Qt.createComponent("qrc:/Voma/features/me/MePage.qml"), { canGoBack: true })
        else
            PageNav.openPanelPage(page, Qt.createComponent("qrc:/Voma/features/book/MemberEditPage.qml"),
                                  { canGoBack: true, memberId: row.id })
    }

    VomaAppBar {
        id: bar
        width: parent.width
        backgroundColor: "transparent"
        automaticallyImplyLeading: page.canGoBack
        title: page.picking ? AppLocalizations.pick("Set members", "Выбор участников", "设置人员")
                            : AppLocalizations.pick("Members & roles", "Участники и роли", "成员与角色")
        BarTextAction {
            objectName: "membersSave"
            visible: page.picking
            text: AppLocalizations.pick("Save", "Сохранить", "保存")
            onTapped: PageNav.closePage(page, Array.from(members.picked))
        }
        BarTextAction {
            objectName: "manageRoles"
            visible: page.managing
            text: AppLocalizations.pick("Manage roles", "Управление ролями", "管理角色")
            onTapped: PageNav.openPanelPage(page, Qt.createComponent("qrc:/Voma/features/book/RoleListPage.qml"),
                                            { canGoBack: true })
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
                visible: page.picking
                width: content.width
                text: AppLocalizations.pick(
                          "Leave empty and the book owner handles it. If several people are listed, whoever acts first finishes the step.",
                          "Оставьте пустым — этим займётся владелец книги. Если указано несколько человек, шаг завершает тот, кто успеет первым.",
                          "留空则由账本主人处理。列了多人时，谁先处理谁完成这一步。")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: VomaFonts.family
                font.pixelSize: 13
                color: VomaColors.inkMuted
            }
            InviteCard {
                wanted: members.sections.length === 0 || members.sections[0].key !== "owners"
                width: content.width
            }
            Repeater {
                model: members.sections
                Column {
                    id: section
                    required property var modelData
                    required property int index
                    objectName: "memberSection_" + modelData.key
                    width: content.width
                    spacing: 8
                    SectionTitle {
                        objectName: "memberSectionTitle"
                        width: parent.width
                        text: section.modelData.title
                    }
                    CardColumn {
                        width: parent.width
                        cardColor: page.cardColor
                        Repeater {
                            model: section.modelData.rows
                            MemberCard {
                                required property var modelData
                                required property int index
                                width: parent ? parent.width : 0
                                row: modelData
                                divided: index > 0
                            }
                        }
                    }
                    // The invite row follows the owners, or stands first without them.
                    InviteCard {
                        wanted: section.index === 0 && section.modelData.key === "owners"
                        width: parent.width
                    }
                }
            }
        }
    }

    component MemberCard: Item {
        id: card
        property var row
        property bool divided: false
        objectName: "memberCard_" + row.id
        height: Math.max(60, texts.implicitHeight + 20)
        Rectangle {
            visible: card.divided
            x: 68
            width: parent.width - x
            height: 1
            color: VomaColors.hairline
        }
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            spacing: 12
            MemberFace {
                person: card.row
                size: 40
            }
            Column {
                id: texts
                Layout.fillWidth: true
                spacing: 2
                Text {
                    objectName: "memberTitle"
                    width: parent.width
                    text: card.row.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.family: VomaFonts.family
                    font.pixelSize: 16
                    color: VomaColors.ink
                }
                Text {
                    objectName: "memberSubtitle"
                    visible: text.length > 0
                    width: parent.width
                    text: card.row.subtitle
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.family: VomaFonts.family
                    font.pixelSize: 13
                    color: VomaColors.inkMuted
                }
            }
            VomaRowControl {
                visible: page.picking
                inset: 15
                endOnly: true
                VomaCheckbox {
                    objectName: "memberTick"
                    value: card.row.ticked
                    onChanged: members.toggle(card.row.id)
                }
            }
            VomaListChevron {
                visible: !page.picking && card.row.opens
            }
        }
        TapHandler {
            enabled: page.picking || card.row.opens
            onTapped: page.openMember(card.row)
        }
    }

    component InviteCard: Column {
        id: invite
        spacing: 8
        readonly property bool cloud: members.cloud
        readonly property color tint: cloud ? "#9A6528" : VomaColors.inkMuted
        property bool wanted: true
        visible: wanted && page.managing && (!cloud || page.canInvite)
        SectionTitle {
            width: parent.width
            text: AppLocalizations.pick("Invite", "Приглашение", "邀请")
        }
        Rectangle {
            objectName: "inviteRow"
            width: parent.width
            height: 64
            radius: VomaTheme.radius
            color: page.cardColor
            opacity: invite.cloud ? 1 : 0.5
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                spacing: 12
                Rectangle {
                    width: 40
                    height: 40
                    radius: 10
                    color: Qt.rgba(invite.tint.r, invite.tint.g, invite.tint.b, 0.2)
                    Text {
                        anchors.centerIn: parent
                        text: String.fromCodePoint(0xEB0B)
                        textFormat: Text.PlainText
                        font.family: VomaFonts.outlineIcons
                        font.pixelSize: 22
                        color: invite.tint
                    }
                }
                Column {
                    Layout.fillWidth: true
                    spacing: 2
                    Text {
                        width: parent.width
                        text: AppLocalizations.pick("Invite a member", "Пригласить участника", "邀请成员")
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.family: VomaFonts.family
                        font.pixelSize: 16
                        color: VomaColors.ink
                    }
                    Text {
                        objectName: "inviteSubtitle"
                        width: parent.width
                        text: members.cloud
                              ? AppLocalizations.pick("Invite a member to keep books together", "Пригласите участника вести книгу вместе", "邀请成员一起记账")
                              : AppLocalizations.pick("Only a private-cloud ledger can add members", "Добавлять участников может только книга в частном облаке", "只有私有云账本可以添加成员")
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.family: VomaFonts.family
                        font.pixelSize: 13
                        color: VomaColors.inkMuted
                    }
                }
                Text {
                    visible: members.cloud
                    text: String.fromCodePoint(0xEB11)
                    textFormat: Text.PlainText
                    font.family: VomaFonts.outlineIcons
                    font.pixelSize: 20
                    color: VomaColors.inkMuted
                }
            }
            TapHandler {
                enabled: members.cloud
                onTapped: page.inviteRequested()
            }
        }
    }
}
