// Runs the scripts of a document's links against its layers as a reader would, and prints, one
// line per link of the first page, the names of the layers that the script switched on from off
// and those it switched off from on: ["name", ...] ["name", ...].
//
// mutool run layer_links.js FILE [--json]: MuPDF decodes the layers' names (text strings) and
// MuJS runs the scripts; with --json it prints {"names": [...], "scripts": [...]} instead, which
// node layer_links.js reads from its standard input to run the same scripts in V8.

// The scripts are plain ASCII; a byte beyond it would be decoded otherwise by other readers.
function asciiText(bytes) {
    var text = "";
    for (var k = 0; k < bytes.length; k++) {
        if (bytes[k] > 0x7f) throw new Error("script byte " + bytes[k] + " beyond ASCII");
        text += String.fromCharCode(bytes[k]);
    }
    return text;
}

function switched(names, script, from) {
    var ocgs = [];
    for (var k = 0; k < names.length; k++) ocgs.push({name: names[k], state: from});
    new Function(script).call({getOCGs: function () { return ocgs; }});
    var changed = [];
    for (var k = 0; k < ocgs.length; k++)
        if (ocgs[k].state !== from) changed.push(ocgs[k].name);
    return changed;
}

function report(found) {
    var lines = [];
    for (var k = 0; k < found.scripts.length; k++)
        lines.push(JSON.stringify(switched(found.names, found.scripts[k], false)) + " " +
                   JSON.stringify(switched(found.names, found.scripts[k], true)));
    return lines.join("\n");
}

if (typeof PDFDocument === "function") {
    var doc = new PDFDocument(scriptArgs[0]);
    var found = {names: [], scripts: []};
    var ocgs = doc.getTrailer().get("Root").get("OCProperties").get("OCGs");
    for (var k = 0; k < ocgs.length; k++) found.names.push(ocgs.get(k).get("Name").asString());
    var annots = doc.findPage(0).get("Annots");
    for (var k = 0; k < annots.length; k++) {
        var action = annots.get(k).get("A");
        if (action.get("S").asName() === "JavaScript")
            found.scripts.push(asciiText(action.get("JS").readStream()));
    }
    print(scriptArgs[1] === "--json" ? JSON.stringify(found) : report(found));
} else {
    console.log(report(JSON.parse(require("fs").readFileSync(0, "utf8"))));
}
