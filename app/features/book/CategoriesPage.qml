import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic as Basic
import QtQuick.Layouts
import Voma

// The open book's categories: expense groups, then income groups, each with its
// level-2 categories. A member who manages the book switches to managing to add,
// rename, reorder and delete them; each change is handed to the state at once.
// Level-2 categories without a group are listed last, in a card of their own
// that has no name to edit and takes no new rows, so they can still be managed
// and moved into a group.
Rectangle {
    id: page
    objectName: "categoriesPage"
    property bool canGoBack: true
    // Opened for managing (from a category picker's "add" action).
    property bool managing: false
    readonly property string title: AppLocalizations.pick("Category", "Категория", "分类")
    readonly property bool inPanel: StackView.view !== null && StackView.view.inPanel === true
    color: inPanel ? "transparent" : VomaColors.canvas
    readonly property color cardColor: inPanel ? VomaColors.canvas : VomaColors.card
    readonly property int childHeight: 52
    readonly property string moveToGroupText: AppLocalizations.pick("Move to a group", "Переместить в группу", "移到分组")
    readonly property string categoryNameHint: AppLocalizations.pick("Category name", "Название категории", "分类名称")

    CategoriesModel {
        id: tree
        objectName: "categoriesModel"
        localeName: AppLocalizations.localeName
        managingWanted: page.managing
        onRefused: notice => VomaNotice.show(notice, "failure")
    }

    function addGroup(type) {
        Prompts.promptName(page, AppLocalizations.pick("Level-1 category", "Категория 1 уровня", "一级分类"),
                           { hint: page.categoryNameHint, clamp: text => tree.settleName(text) })
            .then(typed => { if (typed !== undefined && page.visible) tree.addGroup(type, typed) })
    }
    function renameGroup(group) {
        Prompts.promptName(page, AppLocalizations.pick("Edit level-1 category", "Изменить категорию 1 уровня", "修改一级分类"),
                           { hint: page.categoryNameHint, initial: group.name, clamp: text => tree.settleName(text) })
            .then(typed => { if (typed !== undefined && page.visible) tree.renameGroup(group.id, typed) })
    }
    // Asks before a deletion; `then` gets whether the user agreed.
    function confirmDelete(then) {
        deleteDialog.answer = then
        deleteDialog.open()
    }
    function deleteGroup(group) {
        const block = tree.deleteBlock(group.id)
        if (block.length > 0) {
            message.show(block)
            return
        }
        confirmDelete(yes => { if (yes && page.visible) tree.remove(group.id) })
    }
    // Asks which group of its type the category without a place goes into.
    function moveToGroup(category, targets) {
        groupPick.categoryId = category.id
        groupPick.options = targets
        groupPick.open()
    }
    // Where a row dropped `offset` pixels away lands, counted after it was taken out.
    function dropIndex(from, offset, count) {
        return Math.max(0, Math.min(count - 1, from + Math.round(offset / page.childHeight)))
    }

    VomaAppBar {
        id: bar
        width: parent.width
        backgroundColor: "transparent"
        title: page.title
        automaticallyImplyLeading: page.canGoBack
        Basic.Button {
            id: manageButton
            objectName: "manageCategories"
            visible: tree.canManage
            flat: true
            text: tree.managing ? AppLocalizations.pick("Save", "Готово", "完成")
                                : AppLocalizations.pick("Manage categories", "Управление категориями", "管理分类")
            font.family: VomaFonts.family
            font.pixelSize: 15
            font.weight: Font.DemiBold
            contentItem: Text {
                text: manageButton.text
                textFormat: Text.PlainText
                font: manageButton.font
                color: VomaColors.accentInk
                verticalAlignment: Text.AlignVCenter
            }
            background: Item {}
            onClicked: page.managing = !tree.managing
        }
    }
    Flickable {
        id: scroller
        anchors.fill: parent
        anchors.topMargin: bar.height + 4
        contentHeight: content.height + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Column {
            id: content
            x: (parent.width - width) / 2
            width: Math.min(parent.width - 32, 640)
            spacing: 12
            Repeater {
                model: tree.sections
                Column {
                    id: section
                    required property var modelData
                    width: content.width
                    spacing: 8
                    RowLayout {
                        width: parent.width
                        height: 40
                        Text {
                            Layout.fillWidth: true
                            leftPadding: 4
                            text: section.modelData.title
                            textFormat: Text.PlainText
                            font.family: VomaFonts.family
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            color: VomaColors.inkMuted
                        }
                        PlusButton {
                            objectName: "addGroup_" + section.modelData.type
                            visible: tree.managing
                            text: AppLocalizations.pick("Level-1 category", "Категория 1 уровня", "一级分类")
                            onTapped: page.addGroup(section.modelData.type)
                        }
                    }
                    Repeater {
                        model: section.modelData.groups
                        GroupCard {
                            required property var modelData
                            width: section.width
                            type: section.modelData.type
                            group: modelData
                        }
                    }
                }
            }
        }
    }

    component PlusButton: Rectangle {
        id: plus
        property string text
        signal tapped
        implicitWidth: plusRow.implicitWidth + 20
        implicitHeight: 32
        radius: 16
        color: "transparent"
        border.width: 1
        border.color: "#C8924A"
        Row {
            id: plusRow
            anchors.centerIn: parent
            spacing: 4
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: String.fromCodePoint(0xEB0B)
                textFormat: Text.PlainText
                font.family: VomaFonts.outlineIcons
                font.pixelSize: 16
                color: VomaColors.accentInk
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: plus.text
                textFormat: Text.PlainText
                font.family: VomaFonts.family
                font.pixelSize: 13
                color: VomaColors.accentInk
            }
        }
        TapHandler { onTapped: plus.tapped() }
    }

    component Rule: Rectangle {
        property bool strong: false
        height: strong ? 1 : 0.5
        color: VomaColors.hairline
    }

    component GroupCard: Rectangle {
        id: card
        property int type
        property var group
        readonly property var children_: group.children
        readonly property bool loose: group.loose === true
        objectName: loose ? "looseGroup_" + type : "group_" + group.id
        height: cardColumn.height
        radius: VomaTheme.radius
        color: page.cardColor
        Column {
            id: cardColumn
            width: parent.width
            Item {
                objectName: "groupName"
                width: parent.width
                height: 52
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 4
                    spacing: 0
                    Text {
                        Layout.fillWidth: true
                        text: card.group.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.family: VomaFonts.family
                        font.pixelSize: 16
                        font.weight: Font.DemiBold
                        color: card.loose ? VomaColors.inkMuted : VomaColors.ink
                    }
                    VomaListIconButton {
                        objectName: "renameGroup"
                        visible: tree.managing && !card.loose
                        icon: 0xEB04
                        tooltip: AppLocalizations.pick("Edit level-1 category", "Изменить категорию 1 уровня", "修改一级分类")
                        onPressed: page.renameGroup(card.group)
                    }
                    VomaListIconButton {
                        objectName: "deleteGroup"
                        visible: tree.managing && !card.loose
                        icon: 0xEB41
                        tooltip: AppLocalizations.pick("Delete category", "Удалить категорию", "删除分类")
                        onPressed: page.deleteGroup(card.group)
                    }
                }
                TapHandler {
                    enabled: tree.managing && !card.loose
                    onTapped: page.renameGroup(card.group)
                }
            }
            Rule {
                strong: true
                width: parent.width
                visible: tree.managing || card.children_.length > 0
            }
            Item {
                objectName: "addChild"
                visible: tree.managing && !card.loose
                width: parent.width
                height: 48
                Row {
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 12
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: String.fromCodePoint(0xEB0B)
                        textFormat: Text.PlainText
                        font.family: VomaFonts.outlineIcons
                        font.pixelSize: 20
                        color: VomaColors.accentInk
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: AppLocalizations.pick("Level-2 category", "Категория 2 уровня", "二级分类")
                        textFormat: Text.PlainText
                        font.family: VomaFonts.family
                        font.pixelSize: 15
                        color: VomaColors.accentInk
                    }
                }
                TapHandler { onTapped: CategoryEdits.showCategoryEditor(page, card.type, "", card.group.id) }
            }
            Rule {
                width: parent.width
                visible: tree.managing && !card.loose && card.children_.length > 0
            }
            Repeater {
                model: card.children_
                ChildRow {
                    required property var modelData
                    required property int index
                    width: cardColumn.width
                    category: modelData
                    row: index
                    count: card.children_.length
                    movable: !card.loose
                    targets: card.loose ? card.group.targets : []
                    onMoved: (from, to) => tree.reorder(card.type, from, to, card.group.id)
                }
            }
        }
    }

    component ChildRow: Item {
        id: child
        property var category
        property int row
        property int count
        // Rows without a group keep their place: there is no group to order them in.
        property bool movable: true
        // The groups a row without a group can be moved into.
        property var targets: []
        readonly property bool canMoveToGroup: tree.managing && targets.length > 0
        signal moved(int from, int to)
        objectName: "child_" + category.id
        height: page.childHeight
        z: handle.dragging ? 2 : 0

        VomaReorderProxy {
            width: parent.width
            height: page.childHeight
            lifted: handle.dragging
            transform: Translate { y: handle.offset }
            Basic.SwipeDelegate {
                id: swipeRow
                width: child.width
                height: page.childHeight
                padding: 0
                swipe.enabled: tree.managing && !handle.dragging
                swipe.right: Rectangle {
                    objectName: "deleteBand"
                    width: swipeRow.width
                    height: swipeRow.height
                    anchors.right: parent.right
                    color: "#C43C3C"
                    Text {
                        anchors.right: parent.right
                        anchors.rightMargin: 20
                        anchors.verticalCenter: parent.verticalCenter
                        text: String.fromCodePoint(0xEB41)
                        textFormat: Text.PlainText
                        font.family: VomaFonts.outlineIcons
                        font.pixelSize: 22
                        color: "white"
                    }
                }
                swipe.onCompleted: {
                    const block = tree.deleteBlock(child.category.id)
                    if (block.length > 0) {
                        message.show(block)
                        swipe.close()
                        return
                    }
                    page.confirmDelete(yes => {
                        if (yes && page.visible) tree.remove(child.category.id)
                        else swipe.close()
                    })
                }
                background: Rectangle { color: handle.dragging ? page.cardColor : "transparent" }
                contentItem: Item {
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 16
                        anchors.rightMargin: 12
                        spacing: 12
                        CategoryIcon {
                            iconKey: child.category.icon
                            color: VomaColors.fromArgb(child.category.color)
                            size: 24
                        }
                        Text {
                            Layout.fillWidth: true
                            text: child.category.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.family: VomaFonts.family
                            font.pixelSize: 15
                            color: VomaColors.ink
                        }
                        Item {
                            visible: tree.managing && child.movable || child.canMoveToGroup
                            implicitWidth: 24
                            implicitHeight: 24
                        }
                    }
                }
                onClicked: if (tree.managing) CategoryEdits.showCategoryEditor(page, 0, child.category.id, "")
            }
        }
        VomaDragHandle {
            id: handle
            objectName: "dragHandle_" + child.category.id
            visible: tree.managing && child.movable
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            index: child.row
            onDropped: (from, offset) => {
                const to = page.dropIndex(from, offset, child.count)
                if (to !== from) child.moved(from, to)
            }
        }
        VomaListIconButton {
            objectName: "moveToGroup_" + child.category.id
            visible: child.canMoveToGroup
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            icon: 0xEAAD
            tooltip: page.moveToGroupText
            onPressed: page.moveToGroup(child.category, child.targets)
        }
        Rule {
            visible: child.row < child.count - 1
            anchors.bottom: parent.bottom
            x: tree.managing ? 0 : 16
            width: tree.managing ? parent.width : parent.width - 32
        }
    }

    VomaConfirmDialog {
        id: deleteDialog
        objectName: "deleteCategoryDialog"
        property var answer: null
        title: AppLocalizations.pick("Delete category", "Удалить категорию", "删除分类")
        text: AppLocalizations.pick("It will no longer appear when you record.", "При записи её больше нельзя будет выбрать.",
                                    "删除后，记账时就不能再选它。")
        confirmText: AppLocalizations.pick("Delete category", "Удалить категорию", "删除分类")
        destructive: true
        function settle(yes) {
            const then = answer
            answer = null
            if (then) then(yes)
        }
        onAccepted: settle(true)
        onRejected: settle(false)
    }
    GroupPickDialog {
        id: groupPick
        objectName: "groupPickDialog"
        property string categoryId
        title: page.moveToGroupText
        onChosen: value => { if (page.visible) tree.moveToGroup(categoryId, value) }
    }
    ShortMessage {
        id: message
        objectName: "categoriesMessage"
    }
}
