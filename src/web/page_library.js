// The program's calls into the page (declared in page.h), each handed to the
// page's script that does the work, where its contract is written
// (site/timers.js, canvas.js, dialogs.js, menu.js, life.js, program.js).
// Texts arrive as UTF-16 (colours and addresses as UTF-8), flags as 0 or 1,
// pixels as numbers; a text going back is UTF-16 that the program frees.
mergeInto(LibraryManager.library, {
    pendlik_page_set_numbers: function(numbers, count) {
        const named = {};
        for (let i = 0; i < count; ++i) {
            const at = (numbers >> 2) + 2 * i;
            named[UTF8ToString(HEAPU32[at])] = HEAP32[at + 1];
        }
        Pendlik.setNumbers(named);
    },

    pendlik_page_start_timer: function(id, ms) {
        Pendlik.timers.start(id, ms);
    },
    pendlik_page_stop_timer: function(id) {
        Pendlik.timers.stop(id);
    },
    pendlik_page_call_after_events: function() {
        setTimeout(() => Pendlik.game('after_events'));
    },

    pendlik_page_set_game_size: function(width, height) {
        Pendlik.canvas.setSize(width, height);
    },
    pendlik_page_move_game: function(x, y) {
        Pendlik.canvas.move(x, y);
    },
    pendlik_page_game_left: function() {
        return Pendlik.canvas.left();
    },
    pendlik_page_game_top: function() {
        return Pendlik.canvas.top();
    },
    pendlik_page_show_game: function() {
        Pendlik.canvas.show();
    },
    pendlik_page_fill: function(left, top, right, bottom, colour) {
        Pendlik.canvas.fill(left, top, right, bottom, UTF8ToString(colour));
    },
    pendlik_page_caption: function(left, top, right, bottom, text, colour) {
        Pendlik.canvas.caption(left, top, right, bottom, UTF16ToString(text),
                               UTF8ToString(colour));
    },
    pendlik_page_view_width: function() {
        return Pendlik.canvas.viewWidth();
    },
    pendlik_page_view_height: function() {
        return Pendlik.canvas.viewHeight();
    },
    pendlik_page_pixel_ratio: function() {
        return Pendlik.canvas.ratio();
    },
    pendlik_page_describe_game: function(words) {
        Pendlik.canvas.describe(UTF16ToString(words));
    },
    pendlik_page_largest_canvas: function() {
        return Pendlik.canvas.largest();
    },
    pendlik_page_ended: function(text, again) {
        Pendlik.life.ended(UTF16ToString(text), UTF16ToString(again));
    },

    pendlik_page_make_dialog: function(id, caption, closeLabel, width, height) {
        Pendlik.dialogs.make(id, UTF16ToString(caption), UTF16ToString(closeLabel), width, height);
    },
    pendlik_page_add_label: function(id, text, x, y, bold) {
        Pendlik.dialogs.addLabel(id, UTF16ToString(text), x, y, !!bold);
    },
    pendlik_page_add_slot: function(id, slot, x, y) {
        Pendlik.dialogs.addSlot(id, slot, x, y);
    },
    pendlik_page_set_slot: function(id, slot, text) {
        Pendlik.dialogs.setSlot(id, slot, UTF16ToString(text));
    },
    pendlik_page_add_button: function(id, caption, x, y, width, height, closes) {
        Pendlik.dialogs.addButton(id, UTF16ToString(caption), x, y, width, height, !!closes);
    },
    pendlik_page_add_field: function(id, x, y, width, height, spinner) {
        Pendlik.dialogs.addField(id, x, y, width, height, !!spinner);
    },
    pendlik_page_add_text: function(id, text, x, y, width, height) {
        Pendlik.dialogs.addText(id, UTF16ToString(text), x, y, width, height);
    },
    pendlik_page_add_picture: function(id, source, x, y, width, height) {
        Pendlik.dialogs.addPicture(id, UTF8ToString(source), x, y, width, height);
    },
    pendlik_page_add_link: function(id, caption, target, x, y, width, height) {
        Pendlik.dialogs.addLink(id, UTF16ToString(caption), UTF16ToString(target), x, y, width,
                                height);
    },
    pendlik_page_set_field: function(id, text, cursor) {
        Pendlik.dialogs.setField(id, UTF16ToString(text), cursor);
    },
    pendlik_page_field__deps: ['malloc'],
    pendlik_page_field: function(id) {
        const text = Pendlik.dialogs.field(id);
        const bytes = (text.length + 1) * 2;
        const at = _malloc(bytes);
        stringToUTF16(text, at, bytes);
        return at;
    },
    // Suspends the program (Asyncify) until the dialog closes.
    pendlik_page_run_modal: function(id) {
        return Asyncify.handleAsync(() => Pendlik.dialogs.modalCall(id));
    },
    pendlik_page_open_modal_no_wait: function(id) {
        Pendlik.dialogs.runModal(id);
    },
    pendlik_page_open_modeless: function(id) {
        Pendlik.dialogs.openModeless(id);
    },
    pendlik_page_message_box: function(id, caption, text, ok, closeLabel, error) {
        Pendlik.dialogs.messageBox(id, UTF16ToString(caption), UTF16ToString(text),
                                   UTF16ToString(ok), UTF16ToString(closeLabel), !!error);
    },

    pendlik_page_beep: function() {
        Pendlik.dialogs.beep();
    },

    pendlik_page_clear_menu: function() {
        Pendlik.menu.clear();
    },
    pendlik_page_add_menu_item: function(command, caption, separator) {
        Pendlik.menu.addItem(command, UTF16ToString(caption), !!separator);
    },
    pendlik_page_open_menu: function(x, y) {
        Pendlik.menu.open(x, y);
    },
});
