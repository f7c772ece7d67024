import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Voma

// "About VOMA": what the application is, its version, and the ways to the
// licences of what it ships, to the update page and to the privacy policy and
// terms of use.
Rectangle {
    id: page
    objectName: "aboutPage"
    property bool canGoBack: true
    readonly property bool inPanel: StackView.view !== null && StackView.view.inPanel === true
    color: inPanel ? "transparent" : VomaColors.canvas
    readonly property color cardColor: inPanel ? VomaColors.canvas : VomaColors.card

    function openPage(file) {
        return PageNav.openPanelPage(page, Qt.createComponent("qrc:/Voma/features/me/" + file), { canGoBack: true })
    }

    AboutInfo { id: about }

    VomaAppBar {
        id: bar
        width: parent.width
        backgroundColor: "transparent"
        automaticallyImplyLeading: page.canGoBack
        title: AppLocalizations.pick("About VOMA", "О VOMA", "关于Voma")
    }

    Flickable {
        id: flick
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: bar.bottom
        anchors.topMargin: 4
        anchors.bottom: versionLine.visible ? versionLine.top : parent.bottom
        contentHeight: content.height + 32
        clip: true
        Column {
            id: content
            x: (flick.width - width) / 2
            width: Math.min(flick.width - 32, 640)
            spacing: 16
            Rectangle {
                width: parent.width
                height: story.implicitHeight + 32
                radius: VomaTheme.radius
                color: page.cardColor
                ColumnLayout {
                    id: story
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 12
                    Text {
                        textFormat: Text.PlainText
                        text: AppLocalizations.pick("VOMA", "VOMA", "Voma")
                        font.family: VomaFonts.family
                        font.pixelSize: 24
                        font.weight: Font.Bold
                        color: VomaColors.ink
                    }
                    Repeater {
                        model: [
                            AppLocalizations.pick("VOMA is for keeping books. Open it and record. There is no account, no feed, and no ads.",
                                                  "VOMA ведёт только книги. Откройте и запишите. Нет учётной записи, ленты и рекламы.",
                                                  "Voma只做记账。打开就能记，没有账号，没有发现，没有广告。"),
                            AppLocalizations.pick("Several people can keep one ledger. Each account is granted on its own. An account you are not shown is absent from your device.",
                                                  "Одну книгу могут вести несколько человек. Каждый счёт выдаётся отдельно. Счёт, который вам не показан, на вашем устройстве отсутствует.",
                                                  "一本账可以多个人一起记。每个账户单独授权。没给您看的账户，在您的设备上就像不存在。"),
                            AppLocalizations.pick("A ledger can stay on this device. To sync, put it on your own server. What is sent is ciphertext. The server cannot read amounts or notes.",
                                                  "Книга может остаться на этом устройстве. Для синхронизации поместите её на свой сервер. Передаётся шифротекст. Сервер не читает суммы и заметки.",
                                                  "账可以只留在这台设备上。要同步时，放到您自己的服务器。传过去的是密文，服务器解不开金额和备注。")
                        ]
                        Text {
                            required property string modelData
                            Layout.fillWidth: true
                            wrapMode: Text.Wrap
                            lineHeight: 1.5
                            textFormat: Text.PlainText
                            text: modelData
                            font.family: VomaFonts.family
                            font.pixelSize: 15
                            color: VomaColors.ink
                        }
                    }
                }
            }
            // A plain row, outside any card.
            Column {
                width: parent.width
                MeSettingRow {
                    objectName: "openLicences"
                    label: AppLocalizations.pick("Licenses", "Лицензии", "许可")
                    onTapped: page.openPage("LicencesPage.qml")
                }
            }
            Rectangle {
                width: parent.width
                height: updateRows.height
                radius: VomaTheme.radius
                color: page.cardColor
                Column {
                    id: updateRows
                    width: parent.width
                    MeSettingRow {
                        objectName: "openUpdates"
                        label: AppLocalizations.pick("App updates", "Обновления", "应用更新")
                        onTapped: PageNav.openPanelPage(page, Qt.createComponent("qrc:/Voma/features/me/WindowsUpdatePage.qml"),
                                                        { canGoBack: true, checkOnOpen: true })
                    }
                }
            }
            Rectangle {
                width: parent.width
                height: legalRows.height
                radius: VomaTheme.radius
                color: page.cardColor
                Column {
                    id: legalRows
                    width: parent.width
                    MeSettingRow {
                        objectName: "openLegal"
                        label: AppLocalizations.pick("Privacy and terms", "Конфиденциальность и условия", "隐私与协议")
                        onTapped: page.openPage("LegalDocumentPage.qml")
                    }
                }
            }
        }
    }

    Text {
        id: versionLine
        objectName: "aboutVersion"
        visible: about.version.length > 0
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        leftPadding: 16
        rightPadding: 16
        topPadding: 8
        bottomPadding: 12
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText
        text: about.version
        font.family: VomaFonts.family
        font.pixelSize: 13
        color: VomaColors.inkMuted
    }
}
