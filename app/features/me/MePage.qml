import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Voma

// The person's own settings: the profile's name and avatar, theme and language,
// and the ways to the settings pages kept under "Me". Everything shown comes from
// the state and every change goes through it.
Rectangle {
    id: page
    objectName: "mePage"
    property bool canGoBack: false
    property string title
    signal backRequested
    readonly property bool inPanel: StackView.view !== null && StackView.view.inPanel === true
    color: inPanel ? "transparent" : VomaColors.canvas
    readonly property color cardColor: inPanel ? VomaColors.canvas : VomaColors.card

    function openPage(file) {
        return PageNav.openPanelPage(page, Qt.createComponent("qrc:/Voma/features/" + file), { canGoBack: true })
    }
    function dialogHost() {
        let host = page
        for (let at = page; at; at = at.parent) {
            if (at.isPageHost === true)
                host = at
        }
        return host
    }
    function editName() {
        Prompts.promptName(page, AppLocalizations.pick("Name", "Имя", "名字"), {
            hint: AppLocalizations.pick("Your name", "Ваше имя", "您的名字"),
            initial: me.name
        }).then(name => { if (name !== undefined) me.rename(name) })
    }
    function pickAvatar() {
        avatarSheet.createObject(dialogHost()).open()
    }
    function pickLanguage() {
        languageDialog.createObject(dialogHost()).open()
    }
    function languageName(code) {
        if (code === "zh") return "简体中文"
        if (code === "en") return "English"
        if (code === "ru") return "Русский"
        return AppLocalizations.pick("System default", "Как в системе", "跟随系统")
    }

    MePageModel {
        id: me
        objectName: "meModel"
    }
    SyncStatusBoard {
        id: sync
        localeName: AppLocalizations.localeName
    }

    VomaAppBar {
        id: bar
        width: parent.width
        backgroundColor: "transparent"
        title: AppLocalizations.pick("Me", "Ещё", "我的")
        automaticallyImplyLeading: page.canGoBack
        backAction: () => page.backRequested()
    }

    Flickable {
        id: flick
        anchors.fill: parent
        anchors.topMargin: bar.height + 4
        contentHeight: content.height + 32
        clip: true
        Column {
            id: content
            x: (flick.width - width) / 2
            width: Math.min(flick.width - 32, 640)
            spacing: 16

            Rectangle {
                objectName: "profileCard"
                width: parent.width
                height: 84
                radius: VomaTheme.radius
                color: page.cardColor
                TapHandler {
                    objectName: "profileNameTap"
                    onTapped: page.editName()
                }
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 16
                    spacing: 14
                    Item {
                        objectName: "profileAvatar"
                        Layout.preferredWidth: 52
                        Layout.preferredHeight: 52
                        Rectangle {
                            anchors.centerIn: parent
                            width: 48
                            height: 48
                            radius: 24
                            color: Qt.rgba(me.color.r, me.color.g, me.color.b, 0.2)
                            CategoryIcon {
                                anchors.centerIn: parent
                                iconKey: me.icon
                                color: me.color
                                size: 24
                            }
                        }
                        Rectangle {
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            width: 18
                            height: 18
                            radius: 9
                            color: "#C8924A"
                            Text {
                                anchors.centerIn: parent
                                textFormat: Text.PlainText
                                text: String.fromCodePoint(0xEB04)
                                font.family: VomaFonts.outlineIcons
                                font.pixelSize: 10
                                color: "#1A1408"
                            }
                        }
                        TapHandler {
                            objectName: "profileAvatarTap"
                            gesturePolicy: TapHandler.ReleaseWithinBounds
                            onTapped: page.pickAvatar()
                        }
                    }
                    Text {
                        objectName: "profileName"
                        Layout.fillWidth: true
                        text: me.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.family: VomaFonts.family
                        font.pixelSize: 18
                        font.weight: Font.Bold
                        color: VomaColors.ink
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: String.fromCodePoint(0xEB04)
                        font.family: VomaFonts.outlineIcons
                        font.pixelSize: 18
                        color: VomaColors.inkMuted
                    }
                }
            }

            Rectangle {
                objectName: "settingsCard"
                width: parent.width
                height: rows.height
                radius: VomaTheme.radius
                color: page.cardColor
                Column {
                    id: rows
                    width: parent.width
                    MeSettingRow {
                        objectName: "appearanceRow"
                        label: AppLocalizations.pick("Appearance", "Оформление", "外观")
                        chevron: false
                        ThemeCapsule {
                            mode: me.themeMode
                            onChosen: mode => me.setTheme(mode)
                        }
                    }
                    MeSettingRow {
                        objectName: "languageRow"
                        label: AppLocalizations.pick("Language", "Язык", "语言")
                        value: page.languageName(me.language)
                        onTapped: page.pickLanguage()
                    }
                    MeSettingRow {
                        objectName: "openClouds"
                        label: AppLocalizations.pick("Cloud management", "Управление облаками", "云端管理")
                        onTapped: page.openPage("clouds/SavedCloudsPage.qml")
                    }
                    MeSettingRow {
                        objectName: "openPayees"
                        label: AppLocalizations.pick("Reimbursement accounts", "Счета для возмещения", "报销账户")
                        onTapped: page.openPage("me/ReimbursePayeesPage.qml")
                    }
                    MeSettingRow {
                        objectName: "openAiSettings"
                        label: AppLocalizations.pick("AI bookkeeping", "ИИ-учёт", "AI 记账")
                        value: me.aiOn ? AppLocalizations.pick("On", "Вкл.", "已开启")
                                       : AppLocalizations.pick("Off", "Выкл.", "未设置")
                        onTapped: page.openPage("ai/AiSettingsPage.qml")
                    }
                    MeSettingRow {
                        objectName: "openAppSecurity"
                        label: AppLocalizations.pick("App security", "Безопасность приложения", "应用安全")
                        value: me.lockOn ? AppLocalizations.pick("On", "Вкл.", "已开启")
                                         : AppLocalizations.pick("Off", "Выкл.", "未设置")
                        onTapped: page.openPage("me/AppLockSettingsPage.qml")
                    }
                    MeSettingRow {
                        objectName: "openAbout"
                        label: AppLocalizations.pick("About VOMA", "О VOMA", "关于Voma")
                        onTapped: page.openPage("me/AboutPage.qml")
                    }
                    MeSettingRow {
                        objectName: "openHomeSettings"
                        label: AppLocalizations.pick("Home page cards", "Карточки главной", "主页卡片")
                        onTapped: page.openPage("home/HomeCardsSettingsPage.qml")
                    }
                    MeSettingRow {
                        objectName: "openSyncTasks"
                        visible: sync.cloudBook
                        label: AppLocalizations.pick("Sync tasks", "Задачи синхронизации", "同步任务")
                        value: sync.label
                        onTapped: page.openPage("home/SyncFailPage.qml")
                    }
                }
            }
        }
    }

    Component {
        id: avatarSheet
        AvatarSheet {
            avatars: me.avatars
            onPicked: (icon, color) => me.pickAvatar(icon, color)
        }
    }
    Component {
        id: languageDialog
        ChoiceDialog {
            objectName: "languageDialog"
            title: AppLocalizations.pick("Language", "Язык", "语言")
            current: me.languageCode
            options: [
                { value: "system", label: AppLocalizations.pick("System default", "Как в системе", "跟随系统") },
                { value: "zh", label: "简体中文" },
                { value: "en", label: "English" },
                { value: "ru", label: "Русский" }
            ]
            onChosen: value => me.setLanguage(value)
        }
    }
}
