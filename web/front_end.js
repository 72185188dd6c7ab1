// The browser side of web::BrowserFrontEnd, linked into the program.
mergeInto(LibraryManager.library, {
  varnholm_input_codes: function (key, pointer, focus, close, shown, exposed, enter, space, escape, other, press, release,
    motion) {
    VarnholmPage.setInputCodes({
      kind: { key, pointer, focus, close, shown, exposed },
      key: { enter, space, escape, other },
      pointer: { press, release, motion },
    });
  },
  varnholm_window_create: function (id, parent, left, top, width, height, caption, text, modal) {
    VarnholmPage.create(id, parent, left, top, width, height, UTF8ToString(caption), UTF8ToString(text), modal !== 0);
  },
  varnholm_window_show: function (id) { VarnholmPage.show(id); },
  varnholm_window_hide: function (id) { VarnholmPage.hide(id); },
  varnholm_window_activate: function (id) { VarnholmPage.activate(id); },
  varnholm_window_destroy: function (id) { VarnholmPage.destroy(id); },
  varnholm_window_present: function (id, pixels, stride, width, height, left, top) {
    VarnholmPage.present(id, pixels, stride, width, height, left, top);
  },
  varnholm_frames_create: function (id, width, height) { VarnholmPage.createFrames(id, width, height); },
  varnholm_frames_request: function (id) { VarnholmPage.requestFrames(id); },
  varnholm_frames_put: function (id, pixels, stride, height, left, top, right, bottom) {
    VarnholmPage.putFrames(id, pixels, stride, height, left, top, right, bottom);
  },
  varnholm_font_units: function (ascent, descent, unitsPerEm) {
    const u = VarnholmPage.fontUnits();
    HEAP32[ascent >> 2] = u.ascent;
    HEAP32[descent >> 2] = u.descent;
    HEAP32[unitsPerEm >> 2] = u.unitsPerEm;
  },
  varnholm_text_width: function (size, text) { return VarnholmPage.textWidth(size, UTF8ToString(text)); },
  varnholm_text_coverage: function (size, text, x, baseline, width, height, out) {
    VarnholmPage.coverage(size, UTF8ToString(text), x, baseline, width, height, out);
  },
  varnholm_screen_width: function () { return window.innerWidth; },
  varnholm_screen_height: function () { return window.innerHeight; },
});
