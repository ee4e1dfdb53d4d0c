// Runs inside the game's module before main(): the program's arguments from the page's address,
// its environment (where saves go, the language, the board), and the user data folder kept in
// IndexedDB. Also runs in the game's worker threads, where there is no page.
(function () {
  if (typeof window === "undefined" || typeof document === "undefined") return;
  answerFramebufferChecksOnce();
  drawWithoutDepth(Module.canvas);
  var page = new URL(window.location.href);
  // ?arg=--seed&arg=1&arg=--&arg=auto: engine options and game switches, as on the command line.
  Module.arguments = page.searchParams.getAll("arg").slice(0, 64).map(function (a) { return a.substring(0, 256); });
  choosePixelRatio(Module.arguments);

  Module.deviceModel = function () {
    var ua = navigator.userAgent || "";
    var m = / \(Linux; Android [^;]*; ([^;)]+)[;)]/.exec(ua);
    var s;
    if (m && m[1] !== "K") s = m[1];
    else if (/iPad/.test(ua)) s = "iPad";
    else if (/iPhone/.test(ua)) s = "iPhone";
    else s = "Browser " + ((navigator.userAgentData && navigator.userAgentData.platform) || navigator.platform || "");
    return s.trim().substring(0, 60);
  };

  // The saves: /data lives in memory and is copied whole to IndexedDB after every write, in one
  // transaction, so a tab closed mid-write keeps the last whole copy. It is read back before main.
  var syncing = false, again = false;
  Module.persistUserData = function () {
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, function (err) {
      if (err) console.warn("saves not stored in IndexedDB:", err);
      syncing = false;
      if (Module.onSaved) Module.onSaved(err);
      if (again) { again = false; Module.persistUserData(); }
    });
  };
  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    ENV.XDG_DATA_HOME = "/data";
    var lang = (navigator.language || "it").replace("-", "_");
    ENV.LANG = lang + ".UTF-8";
    // The board is the page's own server, and no other: a link must not send a player's secret
    // elsewhere.
    ENV.ZELMOR_BOARD_URL = window.location.origin;
    FS.mkdir("/data");
    FS.mount(IDBFS, {}, "/data");
    addRunDependency("saves");
    FS.syncfs(true, function (err) {
      if (err) console.warn("saves not read from IndexedDB:", err);
      removeRunDependency("saves");
    });
  });

  // SDL's renderer asks whether the frame buffer is complete every time it draws into a picture
  // (the world at its render scale, every bake): in WebGL that question waits for the GPU process
  // to finish everything drawn so far, and with a software GPU the page's thread sat there for
  // most of each frame. WebGL promises the answer for a frame buffer whose one attachment is a
  // picture of 8-bit RGBA at level 0 and of some size, SDL's kind: complete. So it is answered
  // here for those (as long as the picture is not redefined otherwise), and for a picture found
  // complete once; anything else is still asked.
  function answerFramebufferChecksOnce() {
    [window.WebGLRenderingContext, window.WebGL2RenderingContext].forEach(function (Context) {
      if (!Context) return;
      var proto = Context.prototype;
      var bind = proto.bindFramebuffer, attach = proto.framebufferTexture2D, check = proto.checkFramebufferStatus;
      var active = proto.activeTexture, bindTexture = proto.bindTexture, define = proto.texImage2D;
      var bound = new WeakMap();    // context -> the frame buffer bound to FRAMEBUFFER
      var attached = new WeakMap(); // frame buffer -> the picture at its colour attachment
      var complete = new WeakSet(); // pictures complete as a colour attachment
      var other = new WeakSet();    // frame buffers with anything else attached: always asked
      var units = new WeakMap();    // context -> {unit: the active texture unit, pictures: unit -> 2D picture}
      function unitsOf(gl) {
        var u = units.get(gl);
        if (!u) units.set(gl, (u = { unit: gl.TEXTURE0, pictures: {} }));
        return u;
      }
      proto.activeTexture = function (unit) {
        active.call(this, unit);
        unitsOf(this).unit = unit;
      };
      proto.bindTexture = function (target, texture) {
        bindTexture.call(this, target, texture);
        if (target === this.TEXTURE_2D) {
          var u = unitsOf(this);
          u.pictures[u.unit] = texture;
        }
      };
      proto.texImage2D = function (target, level, internalformat, width, height, border, format, type) {
        define.apply(this, arguments);
        if (target !== this.TEXTURE_2D || level !== 0) return;
        var u = unitsOf(this), texture = u.pictures[u.unit];
        if (!texture) return;
        // (internalformat, width, height, border, format, type, pixels): sized by its arguments.
        var rgba8 = arguments.length >= 9 && (internalformat === this.RGBA || internalformat === 0x8058 /* RGBA8 */) &&
                    format === this.RGBA && type === this.UNSIGNED_BYTE && width > 0 && height > 0;
        if (rgba8) complete.add(texture);
        else complete.delete(texture);
      };
      proto.bindFramebuffer = function (target, fb) {
        bind.call(this, target, fb);
        if (target === this.FRAMEBUFFER) bound.set(this, fb);
        else bound.delete(this); // a WebGL 2 read or draw binding: no longer known here
      };
      proto.framebufferTexture2D = function (target, attachment, textarget, texture, level) {
        attach.call(this, target, attachment, textarget, texture, level);
        var fb = target === this.FRAMEBUFFER ? bound.get(this) : null;
        if (!fb) return;
        if (attachment !== this.COLOR_ATTACHMENT0 || textarget !== this.TEXTURE_2D || level !== 0) other.add(fb);
        else if (texture) attached.set(fb, texture);
        else attached.delete(fb); // taken off (a picture let go): nothing to answer for
      };
      ["framebufferRenderbuffer", "framebufferTextureLayer"].forEach(function (name) {
        var call = proto[name];
        if (!call) return;
        proto[name] = function (target) {
          call.apply(this, arguments);
          var fb = target === this.FRAMEBUFFER ? bound.get(this) : null;
          if (fb) other.add(fb);
          else bound.delete(this);
        };
      });
      proto.checkFramebufferStatus = function (target) {
        var fb = target === this.FRAMEBUFFER ? bound.get(this) : null;
        var texture = fb && !other.has(fb) ? attached.get(fb) : null;
        if (texture && complete.has(texture)) return this.FRAMEBUFFER_COMPLETE;
        var status = check.call(this, target);
        if (texture && status === this.FRAMEBUFFER_COMPLETE) complete.add(texture);
        return status;
      };
    });
  }

  // SDL sizes the canvas's drawing buffer by the device's pixel ratio: 2.625 on a common phone, a
  // 1081 x 2402 buffer, whose every pixel the page fills and the browser composites each frame,
  // whatever the render scale does for the world. Two pixels to a point are as sharp as the eye
  // tells at a phone's distance, in 58 % of those pixels (they go with the ratio's square). A page
  // that keeps missing frames even so (a software GPU, a slow phone) steps down to one and a half,
  // once: a quarter of its frames a quarter of a frame late or more, eight seconds in a row, from
  // ten seconds after the first frame (the start-up's bakes are late frames of their own). The
  // render scale, which reaches the world alone, then finds room and steps back up. Runs that do
  // not keep time (headless, --fixed-fps) are not watched.
  function choosePixelRatio(args) {
    var most = 2, LOWER = 1.5;
    var own = Object.getOwnPropertyDescriptor(window, "devicePixelRatio") ||
              Object.getOwnPropertyDescriptor(Object.getPrototypeOf(window), "devicePixelRatio");
    if (!own || !own.get || !own.configurable) return;
    Object.defineProperty(window, "devicePixelRatio", {
      configurable: true,
      enumerable: own.enumerable,
      get: function () { return Math.min(own.get.call(window), most); },
      set: own.set,
    });
    if (args.indexOf("--headless") >= 0 || args.some(function (a) { return a.indexOf("--fixed-fps") === 0; })) return;
    var LATE_MS = 1.25 * 1000 / 60, PAUSE_MS = 250, AFTER_FIRST_MS = 10000, SECONDS = 8;
    var last = 0, second = 0, frames = 0, late = 0, run = 0;
    function watch(now) {
      if (own.get.call(window) <= LOWER) return; // nothing to step down from
      var first = window.zelmorFirstFrameMs;
      if (last && first !== undefined && now - first > AFTER_FIRST_MS && !document.hidden) {
        var interval = now - last;
        if (interval < PAUSE_MS) {
          ++frames;
          if (interval > LATE_MS) ++late;
        }
      }
      last = now;
      if (now - second >= 1000) {
        run = frames >= 10 && 4 * late >= frames ? run + 1 : 0;
        frames = late = 0;
        second = now;
        if (run >= SECONDS) {
          most = LOWER;
          console.log("frames keep coming late: the canvas draws " + LOWER + " pixels a point");
          window.dispatchEvent(new Event("resize")); // SDL sizes the canvas again on it
          return;
        }
      }
      requestAnimationFrame(watch);
    }
    requestAnimationFrame(watch);
  }

  // SDL asks for a depth buffer by default, which a 2D renderer never reads: the browser still
  // clears it with the canvas after every frame. The canvas's WebGL context goes without.
  function drawWithoutDepth(canvas) {
    if (!canvas || !canvas.getContext) return;
    var getContext = canvas.getContext;
    canvas.getContext = function (type, attributes) {
      if (/^(webgl|webgl2|experimental-webgl)$/.test(type) && attributes && typeof attributes === "object")
        attributes = Object.assign({}, attributes, { depth: false, stencil: false });
      return getContext.call(this, type, attributes);
    };
  }
})();
