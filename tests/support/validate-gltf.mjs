// Runs Khronos' glTF validator on every file named after the validator's install folder:
//   node validate-gltf.mjs BUILD/gltf-validator/node_modules/gltf-validator FILE.glb|FILE.gltf ...
// Prints "FILE: E errors, W warnings" and each of those issues; exits 1 when any file has one.
import { createRequire } from 'module';
import fs from 'fs';
import path from 'path';

const [folder, ...files] = process.argv.slice(2);
const validator = createRequire(import.meta.url)(path.resolve(folder));

let failed = false;
for (const file of files) {
    const report = await validator.validateBytes(new Uint8Array(fs.readFileSync(file)), {
        uri: file,
        maxIssues: 0,
        externalResourceFunction: (uri) =>
            Promise.resolve(new Uint8Array(fs.readFileSync(path.resolve(path.dirname(file), decodeURIComponent(uri))))),
    });
    const { numErrors, numWarnings, messages } = report.issues;
    console.log(`${file}: ${numErrors} errors, ${numWarnings} warnings`);
    for (const issue of messages)
        if (issue.severity <= 1)
            console.log(`  ${issue.code} ${issue.pointer ?? ''} ${issue.message}`);
    failed ||= numErrors > 0 || numWarnings > 0;
}
process.exit(failed ? 1 : 0);
