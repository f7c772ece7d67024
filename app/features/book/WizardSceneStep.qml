import QtQuick
import Voma

// Step 0: what the ledger is for.
Column {
    id: body
    property var wizard
    property Item host
    spacing: 12
    readonly property var scenes: [
        { key: "daily", icon: "food", color: "#c45c4a", title: AppLocalizations.pick("Everyday", "Повседневная", "个人日常"),
          text: AppLocalizations.pick("Food, transit, shopping, salary, and the categories that go with them.",
                                      "Еда, транспорт, покупки, зарплата и подходящие категории.",
                                      "吃饭、交通、购物、工资这些日常收支，并带上对应分类。") },
        { key: "business", icon: "stock", color: "#c8924a", title: AppLocalizations.pick("Business", "Для дела", "生意账本"),
          text: AppLocalizations.pick("Stock, office, tax, sales, and the categories that go with them.",
                                      "Закупки, офис, налоги, выручка и подходящие категории.",
                                      "进货、办公、税费、货款这些经营收支，并带上对应分类。") },
        { key: "custom", icon: "other", color: "#6b6560", title: AppLocalizations.pick("Custom", "Своя", "自定义"),
          text: AppLocalizations.pick("Start from scratch and add your own categories and accounts.",
                                      "Начните с нуля и добавьте свои категории и счета.",
                                      "从空白开始，自由添加分类和账户。") }
    ]
    Repeater {
        model: body.scenes
        WizardCard {
            required property var modelData
            objectName: "wizardScene-" + modelData.key
            width: body.width
            iconKey: modelData.icon
            iconColor: modelData.color
            title: modelData.title
            description: modelData.text
            selected: body.wizard && body.wizard.scene === modelData.key
            onTapped: body.wizard.selectScene(modelData.key)
        }
    }
    QuietButton {
        objectName: "wizardJoin"
        visible: body.wizard && body.wizard.firstRun
        anchors.horizontalCenter: parent.horizontalCenter
        tone: VomaColors.accentInk
        text: AppLocalizations.pick("I already have one", "У меня уже есть книга", "已有账本，加入")
        onClicked: PageNav.openPanelPage(body, Qt.createComponent("qrc:/Voma/features/invite/JoinBookPage.qml"),
                                         { canGoBack: true })
    }
}
