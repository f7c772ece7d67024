import QtQuick
import QtQuick.Controls
import Voma

// One page of the wizard: its headline, its body, the hint while it is not ready,
// and the forward button ("New ledger" on the last step, with a spinner while the
// book is being made).
Item {
    id: step
    required property int index
    required property var wizard
    required property Item host
    readonly property var headlines: [
        AppLocalizations.pick("What is this ledger for", "Для чего эта книга", "这本账用来记什么"),
        AppLocalizations.pick("Name this ledger", "Название книги", "给这本账起个名字"),
        AppLocalizations.pick("Categories", "Категории", "分类"),
        AppLocalizations.pick("Everyday accounts", "Обычные счета", "常用账户"),
        AppLocalizations.pick("Where should it live", "Где хранить", "账放在哪里")
    ]
    readonly property var bodies: ["WizardSceneStep.qml", "WizardNameStep.qml", "WizardCategoryStep.qml",
                                   "WizardAccountStep.qml", "WizardPlaceStep.qml"]
    readonly property bool last: index === 4

    Flickable {
        id: flick
        anchors.fill: parent
        anchors.bottomMargin: footer.height
        contentHeight: content.height + 24
        clip: true
        Column {
            id: content
            x: (flick.width - width) / 2
            width: Math.min(flick.width - 40, 640)
            spacing: 16
            Text {
                width: parent.width
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                text: step.headlines[step.index]
                font.family: VomaFonts.family
                font.pixelSize: 24
                font.weight: Font.Bold
                color: VomaColors.ink
            }
            Loader {
                id: body
                width: parent.width
                source: step.bodies[step.index]
                onLoaded: {
                    item.wizard = step.wizard
                    item.host = step.host
                }
            }
        }
    }
    Column {
        id: footer
        anchors.bottom: parent.bottom
        x: (parent.width - width) / 2
        width: Math.min(parent.width - 40, 640)
        bottomPadding: 20
        spacing: 8
        Text {
            objectName: "wizardHint-" + step.index
            width: parent.width
            visible: (step.index === 2 || step.index === 3) && text.length > 0
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            text: step.wizard && step.wizard.step === step.index ? step.wizard.hint : ""
            font.family: VomaFonts.family
            font.pixelSize: 13
            color: VomaColors.error
        }
        TreasureButton {
            objectName: "wizard-next-" + step.index
            width: parent.width
            enabled: !!step.wizard && (step.wizard.creating || step.wizard.readySteps[step.index] === true)
            text: step.last && step.wizard && step.wizard.creating ? "" : step.last
                  ? AppLocalizations.pick("New ledger", "Создать книгу", "创建账本")
                  : AppLocalizations.pick("Next", "Дальше", "下一步")
            onClicked: {
                if (step.index === 1 && body.item) body.item.settle()
                step.wizard.nextFrom(step.index)
            }
            ProgressRing {
                anchors.centerIn: parent
                width: 24
                height: 24
                visible: step.last && !!step.wizard && step.wizard.creating
            }
        }
    }
}
