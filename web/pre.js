// Runs inside the game's module before main(): the program's arguments from the page's address,
// its environment (where saves go, the language, the board), and the user data folder kept in
// IndexedDB. Also runs in the game's worker threads, where there is no page.
(function () {
  if (typeof window === "undefined" || typeof document === "undefined") return;
  var page = new URL(window.location.href);
  // ?arg=--seed&arg=1&arg=--&arg=auto: engine options and game switches, as on the command line.
  Module.arguments = page.searchParams.getAll("arg").slice(0, 64).map(function (a) { return a.substring(0, 256); });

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
})();
