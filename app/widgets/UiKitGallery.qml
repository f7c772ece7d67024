import QtQuick
import QtQuick.Layouts
import Voma

// A sample sheet of the shared controls: palette, icons, texts, money, progress
// and notices, in the current language and theme.
Rectangle {
    id: root
    property bool darkTheme: false

    color: VomaColors.canvas
    Binding {
        target: VomaColors
        property: "dark"
        value: root.darkTheme
    }

    readonly property var tokens: [
        ["canvas", VomaColors.canvas], ["card", VomaColors.card], ["ink", VomaColors.ink],
        ["inkMuted", VomaColors.inkMuted], ["hairline", VomaColors.hairline],
        ["accentInk", VomaColors.accentInk], ["accentFill", VomaColors.accentFill],
        ["gold", VomaColors.gold], ["deepGold", VomaColors.deepGold], ["error", VomaColors.error]
    ]
    readonly property var iconKeys: ["food", "transit", "shop", "home", "med", "edu", "travel",
                                     "bank", "btc", "eth", "wallet", "cat", "dog", "coffee", "planet", "nope"]

    component Heading: Text {
        textFormat: Text.PlainText
        font.family: VomaFonts.family
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: VomaColors.inkMuted
    }
    component Card: Rectangle {
        default property alias content: inner.data
        color: VomaColors.card
        radius: VomaTheme.radius
        implicitWidth: inner.implicitWidth + 32
        implicitHeight: inner.implicitHeight + 32
        ColumnLayout {
            id: inner
            x: 16
            y: 16
            spacing: 10
        }
    }

    Component.onCompleted: {
        VomaNotice.show(AppLocalizations.pick("Saved", "Сохранено", "已保存"), "success")
        VomaNotice.show(AppLocalizations.shared("noPermission"), "failure")
        VomaNotice.show(AppLocalizations.uploadBookProgress(42), "info")
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: VomaTheme.pageOnly().left
        anchors.rightMargin: VomaTheme.pageOnly().right
        anchors.topMargin: 196
        anchors.bottomMargin: VomaTheme.pageOnly().bottom
        spacing: 16

        Card {
            Layout.alignment: Qt.AlignTop
            Heading { text: AppLocalizations.pick("Palette", "Палитра", "配色") }
            GridLayout {
                columns: 2
                columnSpacing: 10
                rowSpacing: 6
                Repeater {
                    model: root.tokens
                    delegate: RowLayout {
                        required property var modelData
                        spacing: 8
                        Rectangle {
                            width: 22
                            height: 22
                            radius: VomaTheme.radiusSmall / 2
                            color: modelData[1]
                            border.color: VomaColors.hairline
                        }
                        Text {
                            text: modelData[0]
                            textFormat: Text.PlainText
                            font.family: VomaFonts.family
                            font.pixelSize: 12
                            color: VomaColors.ink
                        }
                    }
                }
            }
            Heading { text: AppLocalizations.pick("Icons", "Значки", "图标") }
            GridLayout {
                columns: 8
                columnSpacing: 8
                rowSpacing: 8
                Repeater {
                    model: root.iconKeys
                    delegate: CategoryIcon {
                        required property string modelData
                        iconKey: modelData
                        size: 24
                        color: VomaColors.accentInk
                    }
                }
            }
            RowLayout {
                spacing: 8
                MemberFace { size: 40 }
                MemberFace { size: 40; person: ({ color: 0xFF4BB8B2, icon: "cat" }) }
                MemberFace { size: 40; person: ({ color: 0xFFB84B50, icon: "" }) }
            }
        }

        Card {
            Layout.alignment: Qt.AlignTop
            Heading { text: AppLocalizations.pick("Money", "Деньги", "金额") }
            MoneyText { cents: 123456; withCode: true; font.pixelSize: 22; font.weight: Font.DemiBold }
            MoneyText { cents: -250000000; currency: "ETH"; withCode: true }
            MoneyText { cents: 123456789; currency: "BTC" }
            MoneyText { cents: 1250; signed: true }
            MoneyText { cents: -4200; signed: true }
            MoneyText { cents: 0; signed: true }
            MoneyText { cents: 98765432; withCode: true; currency: "RUB"; animate: true }
            AccountBalanceText {
                cents: 52000
                currency: "USD"
                baseCurrency: "CNY"
                approxBaseCents: 376480
            }
            Heading { text: AppLocalizations.pick("Texts", "Тексты", "文字") }
            Text {
                text: [AppLocalizations.category, AppLocalizations.account, AppLocalizations.feeCategoryParent,
                       AppLocalizations.shared("cancel"), AppLocalizations.shared("save")].join(" · ")
                textFormat: Text.PlainText
                font.family: VomaFonts.family
                font.pixelSize: 14
                color: VomaColors.ink
            }
            Text {
                text: "<b>" + AppLocalizations.pick("plain, never rich", "только текст", "纯文本") + "</b>"
                textFormat: Text.PlainText
                font.family: VomaFonts.family
                font.pixelSize: 12
                color: VomaColors.inkMuted
            }
            ClampedNote {
                Layout.fillWidth: true
                text: AppLocalizations.pick(
                    "Hotel for the spring trip, two nights near the station; breakfast was paid separately at the desk and the receipt is attached.",
                    "Гостиница для весенней поездки, две ночи у вокзала; завтрак оплачен отдельно на стойке, чек приложен.",
                    "春季出行的酒店，车站附近住两晚；早餐在前台另付，收据已附上，请财务核对后报销，谢谢。")
            }
        }

        Card {
            Layout.alignment: Qt.AlignTop
            Layout.fillWidth: true
            Heading { text: AppLocalizations.pick("Progress", "Прогресс", "进度") }
            TaskProgress {
                label: AppLocalizations.shared("syncing")
                hasProgress: true
                done: 4
                total: 12
                showCounter: true
                percentLabel: p => AppLocalizations.uploadBookProgress(p)
            }
            TaskProgress {
                label: AppLocalizations.shared("syncing")
                hasProgress: true
                done: 12
                total: 12
                showCounter: true
                percentLabel: p => AppLocalizations.uploadCloudCheckProgress(p)
            }
            TaskProgress {
                label: AppLocalizations.shared("syncing")
                hasProgress: true
                done: 12
                total: 12
                finished: true
                percentLabel: p => AppLocalizations.switchLocalProgress(p)
            }
            TaskProgress { label: AppLocalizations.shared("syncing") }
            SmoothLinearProgressIndicator {
                Layout.fillWidth: true
                targetValue: 0.6
            }
            SmoothCircularProgressIndicator {
                width: 28
                height: 28
                targetValue: 0.3
            }
            Heading { text: AppLocalizations.pick("Fields and buttons", "Поля и кнопки", "输入与按钮") }
            RowLayout {
                spacing: 12
                VomaTextField {
                    label: AppLocalizations.shared("note")
                    text: AppLocalizations.pick("Lunch", "Обед", "午饭")
                    Layout.preferredWidth: 200
                }
                VomaTextField {
                    label: AppLocalizations.account
                    error: true
                    Layout.preferredWidth: 200
                }
            }
            RowLayout {
                spacing: 12
                TreasureButton { text: AppLocalizations.shared("saveRecord") }
                TreasureButton { text: AppLocalizations.shared("confirm"); enabled: false }
            }
        }
    }

    NoticeLayer {}
}
